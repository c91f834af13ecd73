#pragma once
// The short threads that look after the local recogniser runtime: the
// download that switches the recogniser to the installed runtime, the repair
// of a damaged one, the check after a job ran without it, and the re-check
// that analyses a job again once the runtime is usable. Each body runs on a
// thread of its own; none lets an error escape.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "vx_app/recogniser/whisperx_installer.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_app::whisperx_threads {

using whisperx_get::Installer;

// What these threads ask of the application core.
class RuntimeCore {
 public:
  virtual ~RuntimeCore() = default;
  // Rebuilds the transcription set-up with the local recogniser.
  virtual void whisperx_setup() = 0;
  // Starts a download thread.
  virtual void whisperx_run(std::shared_ptr<Installer> installer) = 0;
  // Waits, unless the runtime's management is off or it is ready already.
  virtual void whisperx_ready(std::int64_t job, const vx_media::sidecar::CancelToken& cancel) = 0;
  // Queues the job to be analysed again, keeping the owner's edits.
  virtual std::expected<void, std::string> reanalyse(std::int64_t job) = 0;
};

// The free space of a folder, as the installer's run asks it.
whisperx_get::FreeSpace free_space();

// Holds only a weak reference to the core: a closing core is not kept
// alive, and then no set-up is rebuilt.
// A stop request ends the run at its next pause.
void download(std::shared_ptr<Installer> installer, std::weak_ptr<RuntimeCore> core,
              std::stop_token stop = {});
void repair(std::shared_ptr<Installer> installer, std::shared_ptr<RuntimeCore> core);
void check(std::shared_ptr<Installer> installer, std::shared_ptr<RuntimeCore> core);
// `transcribe_folder` is the job's "transcribe" stage folder; `sleep` waits
// the short pause before the re-check.
void recheck(std::shared_ptr<RuntimeCore> core, std::int64_t job,
             const std::filesystem::path& transcribe_folder,
             const std::function<void(std::chrono::milliseconds)>& sleep);

}  // namespace vx_app::whisperx_threads
