#include "vx_app/media/job_registry.hpp"

namespace vx_app {
namespace {

enum class RegistryKind { AudioMix, EditedPreview };

template <RegistryKind>
JobRegistry& registry_of() {
  static JobRegistry r;
  return r;
}

}  // namespace

JobRegistry& audio_mix::registry() {
  return registry_of<RegistryKind::AudioMix>();
}
void audio_mix::forget(std::span<const std::int64_t> ids) {
  registry().forget(ids);
}
JobRegistry& edited_preview::registry() {
  return registry_of<RegistryKind::EditedPreview>();
}
void edited_preview::forget(std::span<const std::int64_t> ids) {
  registry().forget(ids);
}

}  // namespace vx_app
