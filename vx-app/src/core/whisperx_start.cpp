// The local recogniser runtime at start: used when it is installed, else
// downloaded in the background with its progress sent to the interface.

#include <filesystem>

#include "vx_app/app_core.hpp"
#include "vx_app/recogniser/whisperx_installer.hpp"
#include "vx_core/profile.hpp"
#include "vx_pipeline/transcribe_stage.hpp"
#include "vx_transcribe/whisperx.hpp"

namespace vx_app {
namespace {

namespace fs = std::filesystem;
using vx_core::profile::Profile;
using vx_core::profile::WhisperxModel;

bool turbo(const Profile& profile) {
  return profile.transcribe.whisperx_model == WhisperxModel::LargeV3Turbo;
}

}  // namespace

void AppCore::start_whisperx_download(const std::shared_ptr<AppCore>& core, const fs::path& root) {
  auto folders = vx_jobs::transcribe::TranscribeSetup::default_whisperx();
  const Profile profile = Profile::default_profile();
  if (vx_transcribe::whisperx::Whisperx::locate(folders.whisperx_dir, folders.models_dir,
                                                turbo(profile))) {
    return;
  }
  start_whisperx_download_from(core, root, whisperx_get::builtin_list());
}

void AppCore::start_whisperx_download_from(const std::shared_ptr<AppCore>& core,
                                           const fs::path& root, whisperx_get::List list) {
  if (!Profile::default_profile().transcribe.whisperx || core->installer()) return;
  // Only the core holds its emitter, so this reference lapses with the core;
  // holding the core itself here could end it on the installer's thread,
  // which the core's end would then have to join.
  std::weak_ptr<Emitter> weak = core->emitter_;
  auto report = [weak](const whisperx_get::State& state) {
    if (auto emitter = weak.lock())
      emitter->emit("editor-setup://state", whisperx_get::status_json(state));
  };
  auto installer = std::make_shared<whisperx_get::Installer>(root, std::move(list), report);
  {
    std::lock_guard lock(core->set_once_mutex_);
    if (core->installer_) return;
    core->installer_ = installer;
  }
  if (std::holds_alternative<whisperx_get::Ready>(installer->status())) {
    auto [runtime, models] = installer->paths();
    vx_transcribe::whisperx::set_bundled(runtime, models);
    return;
  }
  core->whisperx_run(std::move(installer));
}

}  // namespace vx_app
