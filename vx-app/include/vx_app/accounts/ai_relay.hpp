#pragma once
// The two decisions the relay server makes whole for the pipeline, the cut
// of a transcript and a title for a text, sent through the account's relay
// client.

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vx_app/accounts/ai_worker.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_pipeline/timed_steps.hpp"

namespace vx_app::ai {

// The relay address of a production build; empty leaves a build without a
// relay of its own.
std::string_view production_relay();
// The engine identifier every relay request carries.
std::string_view engine_id();

// The retake stage's and the title stage's remote AI over one relay client.
class RelayAi final : public vx_jobs::retake::RemoteAi, public vx_jobs::relay::RemoteAi {
 public:
  explicit RelayAi(std::shared_ptr<Worker> worker) : worker_(std::move(worker)) {}
  std::expected<vx_retake::RetakeResult, std::string> cut(
      std::span<const vx_retake::WordView> words, bool trim_opening_okay) override;
  std::expected<std::optional<std::string>, std::string> title(std::string_view text) override;

 private:
  std::shared_ptr<Worker> worker_;
};

}  // namespace vx_app::ai
