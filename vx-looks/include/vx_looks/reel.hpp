#pragma once
// The reel's graphics plan as the AI service answers it and as the reel
// planner keeps it ("plan_<key>.json" in the job's "reel" folder): a hook
// word, big-moment words, chips and scenes, each on numbered transcript
// words. The readers bound no word index: `check_words` refuses a plan that
// points past the words it was made for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"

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

// A word shown huge behind the speaker. Times count in the timeline's `rate`
// units on the edited output; places are output pixels.
struct BehindWord {
  std::string text;
  std::uint32_t word = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  double x = 0;
  double baseline = 0;
  double em = 0;
  double w = 0;
  double visible = 0;  // the share left visible beside the speaker, 0 to 1
  friend bool operator==(const BehindWord&, const BehindWord&) = default;
};

struct ChipT {
  std::string text;
  std::string badge;
  std::int64_t start = 0;
  std::int64_t end = 0;
  double y = 0;
  std::optional<double> x;  // none: the middle of the frame
  double scale = 1.0;
  double rotation_deg = 0.0;
  friend bool operator==(const ChipT&, const ChipT&) = default;
};

struct ItemT {
  std::int64_t start = 0;
  std::uint32_t word = 0;
  std::string icon;
  std::string title;
  std::string line;
  friend bool operator==(const ItemT&, const ItemT&) = default;
};

struct SceneT {
  std::string kind;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t word = 0;
  double top = 0;
  double scale = 1.0;
  std::optional<double> cx;  // none: centred in the frame
  std::string chip;
  std::string badge;
  std::string title;
  std::string line;
  std::vector<ItemT> items;
  double rotation_deg = 0.0;
  friend bool operator==(const SceneT&, const SceneT&) = default;
};

inline constexpr std::string_view kLookVersion = "reel-look-v5";

// The laid-out reel look of one video, cached as "timeline_<key>.json" in the
// job's "reel" folder and rebuilt whenever that file does not read.
struct Timeline {
  std::string version;
  std::uint32_t rate = 0;  // units of `start` and `end` per second
  std::array<std::int64_t, 2> fps{};
  std::uint64_t frames = 0;
  std::int64_t total = 0;  // length of the edited output in `rate` units
  std::vector<BehindWord> behind;
  std::vector<ChipT> chips;
  std::vector<SceneT> scenes;
  std::optional<std::uint32_t> whoosh;
  std::vector<std::uint32_t> taps;
  std::optional<std::uint32_t> chime;
  std::vector<std::string> left_out;
  // The output size when it is not 1080 x 1920.
  std::optional<std::array<std::uint32_t, 2>> frame;
  friend bool operator==(const Timeline&, const Timeline&) = default;
};

// Where the look's sounds play: the whoosh on the first behind word, or on
// the plan's hook word when it is a word of the video; a tap on every scene
// item; the chime on the video's last word.
struct SoundMarks {
  std::optional<std::uint32_t> whoosh;
  std::vector<std::uint32_t> taps;
  std::optional<std::uint32_t> chime;
  friend bool operator==(const SoundMarks&, const SoundMarks&) = default;
};
SoundMarks sound_marks(const Plan& plan, std::span<const BehindWord> behind,
                       std::span<const SceneT> scenes, std::size_t word_count);

// One gain per block k in [first, end): ceiling / peak when the block's
// largest absolute sample is above the ceiling, else 1.
std::vector<float> block_gains(std::span<const float> samples, std::size_t block, float ceiling,
                               std::size_t first, std::size_t end);
// Drops, keeping the order of the rest, every chip on a word at or past
// `word_count` and every chip whose label is empty or only white space.
void keep_valid_chips(std::vector<ChipPlan>& chips, std::size_t word_count);
// Every fifth frame from `first` up to `last`: the mask frames read for one
// graphic.
std::vector<std::uint64_t> sample_frames(std::uint64_t first, std::uint64_t last);
// The wanted mask frames not in the cache yet, in order, repeats kept.
using MaskCache = std::map<std::uint64_t, std::string>;
std::vector<std::uint64_t> missing_frames(std::span<const std::uint64_t> wanted,
                                          const MaskCache& cache);
// A copy of each wanted frame's mask, none where the cache has none.
std::vector<std::optional<std::string>> cached_frames(std::span<const std::uint64_t> wanted,
                                                      const MaskCache& cache);

// The key of the plan made for one exact word list: 32 lower-case
// hexadecimal digits.
std::string words_key(std::span<const std::string> words);
// "plan_<key>.json" in the job's "reel" folder.
std::filesystem::path plan_path(const std::filesystem::path& job_folder, std::string_view key);
// The plan, or none when the file is missing or does not read.
std::optional<Plan> load_plan(const std::filesystem::path& job_folder, std::string_view key);
std::expected<void, vx_core::files::FileError> save_plan(const std::filesystem::path& job_folder,
                                                         std::string_view key, const Plan& plan);

// Refuses a plan that names a word at or past `word_count`, naming the first
// such place.
std::expected<void, std::string> check_words(const Plan& plan, std::size_t word_count);

}  // namespace vx_jobs::reel
