// The process-wide set of answer keys whose recordings may be replayed.

#include <mutex>
#include <set>
#include <string>

#include "vx_app/answers.hpp"

namespace vx_app::answers {
namespace {

struct Replayable {
  std::mutex mutex;
  std::set<std::string, std::less<>> keys;
};

Replayable& replayable_set() {
  static Replayable set;
  return set;
}

bool hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool valid_key(std::string_view key) {
  if (key.size() < 64) return false;
  for (std::size_t i = 0; i < 64; ++i) {
    if (!hex(key[i])) return false;
  }
  return key.find_first_of("/\\.") == std::string_view::npos;
}

void restore(std::string_view key) {
  if (!valid_key(key)) return;
  auto& set = replayable_set();
  std::lock_guard lock(set.mutex);
  set.keys.emplace(key);
}

void fresh(std::string_view key) {
  auto& set = replayable_set();
  std::lock_guard lock(set.mutex);
  if (auto it = set.keys.find(key); it != set.keys.end()) set.keys.erase(it);
}

bool replayable(std::string_view key) {
  auto& set = replayable_set();
  std::lock_guard lock(set.mutex);
  return set.keys.contains(key);
}

}  // namespace vx_app::answers
