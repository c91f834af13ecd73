#pragma once
// A job's AI waiting context: while a job runs, an AI request that finds the
// machine offline marks the job as waiting and waits inside it, instead of
// failing. The context lives in a per-thread slot for the run's length.

#include <functional>
#include <memory>

namespace vx_app::ai {

struct Waiting {
  std::function<bool()> cancelled;    // the job's cancel token is set
  std::function<void(bool)> waiting;  // true: waiting for the internet; false: no longer
};

// The calling thread's context, or none.
std::shared_ptr<const Waiting> current();

// Installs a context for its lifetime and puts back what the slot held before,
// on every path out.
class WaitingScope {
 public:
  explicit WaitingScope(std::shared_ptr<const Waiting> waiting);
  ~WaitingScope();
  WaitingScope(const WaitingScope&) = delete;
  WaitingScope& operator=(const WaitingScope&) = delete;

 private:
  std::shared_ptr<const Waiting> previous_;
};

}  // namespace vx_app::ai
