#include "vx_pipeline/timed_steps.hpp"

#include "vx_core/timing.hpp"
#include "vx_retake/title.hpp"

namespace vx_jobs::steps {

std::optional<std::expected<std::string, std::string>> title_step(
    std::string_view span_name, const vx_retake::client::AiContext* ai, relay::RemoteAi* remote,
    std::string_view words) {
  auto span = vx_core::timing::span(span_name);
  if (!ai) return std::nullopt;
  if (!remote) return vx_retake::title::generate(*ai, words);
  auto answer = remote->title(words);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!*answer) return std::unexpected(std::string(kTooFewWords));
  return std::move(**answer);
}

vx_retake::RetakeResult retake_step(std::string_view span_name,
                                    std::span<const vx_retake::WordView> words,
                                    const vx_retake::client::AiContext* ai,
                                    const std::optional<std::filesystem::path>& recorded,
                                    vx_retake::DetectOptions flags) {
  auto span = vx_core::timing::span(span_name);
  return vx_retake::detect(words, ai, recorded, flags);
}

vx_retake::RetakeResult retake_step_with_fallback(
    std::string_view span_name, relay::RemoteAi& remote, std::span<const vx_retake::WordView> words,
    const vx_core::profile::RetakeParams& params,
    const std::optional<std::filesystem::path>& recorded, vx_retake::DetectOptions flags) {
  auto span = vx_core::timing::span(span_name);
  auto relayed = remote.cut(words, params.trim_opening_okay);
  if (relayed) return std::move(*relayed);
  auto result = vx_retake::detect(words, nullptr, recorded, flags);
  result.warnings.insert(
      result.warnings.begin(),
      "Retakes and fillers were found by the built-in rules: " + relayed.error());
  return result;
}

}  // namespace vx_jobs::steps
