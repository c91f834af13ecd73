#include "vx_export/export_soundtrack.hpp"

namespace vx_jobs::export_ {

std::shared_ptr<const Soundtrack> soundtrack_for(
    const analyze::Analysis& job, std::shared_ptr<const audio_mix::MixOptions> chosen) {
  if (!chosen) return nullptr;
  return std::make_shared<const Soundtrack>(Soundtrack{*chosen, job.track, job.dir.path() / "mix"});
}

std::expected<void, std::string> mix_soundtrack(const AudioInput& input,
                                                vx_render::audio::FinalAudio& built,
                                                const vx_render::audio::SourceAudio& source) {
  if (!input.soundtrack && input.layer_sounds.empty()) return {};
  Soundtrack track = input.soundtrack ? *input.soundtrack : Soundtrack{};
  track.options.layer_sounds = input.layer_sounds;
  track.options.layer_fade_ms = input.params.edge_fade_ms;
  track.options.source = source;
  auto mixed = audio_mix::mix(*input.runner, track.mix_dir, track.speech, input.plan, built,
                              track.options, input.cancel);
  if (!mixed) return std::unexpected(mixed.error());
  if (mixed->loudness) (void)audio_mix::save_loudness(track.mix_dir, *mixed->loudness);
  return {};
}

}  // namespace vx_jobs::export_
