#pragma once
// The reel's graphics plan as the AI service answers it and as the reel
// planner keeps it ("plan_<key>.json" in the job's "reel" folder): a hook
// word, big-moment words, chips and scenes, each on numbered transcript
// words. The readers bound no word index: `check_words` refuses a plan that
// points past the words it was made for.

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

namespace vx_jobs::reel {

struct Moment {
  std::size_t word = 0;
  friend bool operator==(const Moment&, const Moment&) = default;
};

struct ChipPlan {
  std::size_t word = 0;
  std::string text;
  friend bool operator==(const ChipPlan&, const ChipPlan&) = default;
};

struct Item {
  std::size_t word = 0;
  std::string icon;
  std::string title;
  std::string line;
  friend bool operator==(const Item&, const Item&) = default;
};

struct Scene {
  std::string type;  // "notifications", "tiles" or "title"
  std::size_t word = 0;
  std::size_t end_word = 0;  // the last word it stays for
  std::string chip;
  std::string badge;
  std::string title;
  std::string line;
  std::vector<Item> items;
  friend bool operator==(const Scene&, const Scene&) = default;
};

struct Plan {
  std::size_t hook_word = 0;
  std::vector<Moment> moments;
  std::vector<ChipPlan> chips;
  std::vector<Scene> scenes;
  friend bool operator==(const Plan&, const Plan&) = default;
};

// Refuses a plan that names a word at or past `word_count`, naming the first
// such place.
std::expected<void, std::string> check_words(const Plan& plan, std::size_t word_count);

}  // namespace vx_jobs::reel
