#pragma once
// The title and retake steps that their stages run under a named timing
// span, and the relay through which a signed-in user's AI requests can go
// instead of the user's own key.

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vx_core/profile.hpp"
#include "vx_retake/client.hpp"
#include "vx_retake/detect.hpp"
#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_jobs::relay {

// The maker's relay for AI requests. The application supplies the client; the
// stages only ask.
class RemoteAi {
 public:
  virtual ~RemoteAi() = default;
  // A title, none when the text is too short to name, or a failure text.
  virtual std::expected<std::optional<std::string>, std::string> title(std::string_view text) = 0;
  virtual std::expected<vx_retake::RetakeResult, std::string> cut(
      std::span<const vx_retake::WordView> words, bool trim_opening_okay) = 0;
};

}  // namespace vx_jobs::relay

namespace vx_jobs::steps {

inline constexpr std::string_view kTooFewWords = "too few words to name";

// Nothing without AI access, even when a relay is given: no title is asked
// for. Otherwise a title or the failure text.
std::optional<std::expected<std::string, std::string>> title_step(
    std::string_view span_name, const vx_retake::client::AiContext* ai, relay::RemoteAi* remote,
    std::string_view words);

vx_retake::RetakeResult retake_step(std::string_view span_name,
                                    std::span<const vx_retake::WordView> words,
                                    const vx_retake::client::AiContext* ai,
                                    const std::optional<std::filesystem::path>& recorded,
                                    vx_retake::DetectOptions flags);

// The relay's decision, or the built-in rules' when the relay fails, with
// the relay's failure as the first warning.
vx_retake::RetakeResult retake_step_with_fallback(
    std::string_view span_name, relay::RemoteAi& remote, std::span<const vx_retake::WordView> words,
    const vx_core::profile::RetakeParams& params,
    const std::optional<std::filesystem::path>& recorded, vx_retake::DetectOptions flags);

}  // namespace vx_jobs::steps
