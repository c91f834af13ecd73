#include "vx_app/ai.hpp"

#include <utility>

namespace vx_app::ai {
namespace {

thread_local std::shared_ptr<const Waiting> slot;

}  // namespace

std::shared_ptr<const Waiting> current() {
  return slot;
}

WaitingScope::WaitingScope(std::shared_ptr<const Waiting> waiting)
    : previous_(std::exchange(slot, std::move(waiting))) {}

WaitingScope::~WaitingScope() {
  slot = std::move(previous_);
}

}  // namespace vx_app::ai
