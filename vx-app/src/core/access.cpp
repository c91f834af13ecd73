// The relay slot of the core and the doors a job's paid services use.

#include "vx_app/app_core.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_jobs/costs.hpp"

namespace vx_app {

void AppCore::use_worker(std::shared_ptr<vx_jobs::retake::RemoteAi> client) {
  {
    std::lock_guard lock(worker_mutex_);
    // The first attachment stays.
    if (!worker_) worker_ = std::move(client);
  }
  ledger_->set_allowance(0);
}

std::shared_ptr<vx_jobs::retake::RemoteAi> AppCore::worker() {
  std::lock_guard lock(worker_mutex_);
  return worker_ ? *worker_ : nullptr;
}

access::Relay AppCore::relay_state() const {
  std::lock_guard lock(worker_mutex_);
  if (!worker_) return access::Relay::Unset;
  return *worker_ ? access::Relay::Attached : access::Relay::Missing;
}

access::JobAccess AppCore::job_access() {
  // Settings that cannot be read give the built-in ones; the job goes on.
  auto loaded = settings_get();
  const settings::Settings s = loaded ? std::move(*loaded) : settings::Settings{};
  const auto relay = relay_state();
  access::JobAccess out;
  out.transcription = access::decide(s.local_only, relay, secrets_.get(), access::kTranscription);
  out.ai = access::decide(s.local_only, relay, secrets_.get(), access::kAi);
  out.relay = worker();
  out.keyterms = s.keyterms;
  out.llm_model = s.llm_model;
  out.trim_opening_okay = s.trim_opening_okay;
  return out;
}

}  // namespace vx_app
