#pragma once
// The AI cost ledger: "costs.jsonl", one line per priced call and one per
// extra run the user allows; and the monthly allowance summary.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vx_jobs::costs {

// One priced call to the AI service or the cloud recogniser.
struct CallLine {
  std::int64_t at_ms = 0;
  std::string video;
  std::string step;  // the feature or stage that made the call
  std::string run;   // written only when not empty
  std::string service;
  std::string model;  // written only when not empty
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t cache_write_tokens = 0;
  std::uint64_t cache_write_1h_tokens = 0;  // written only when not 0
  std::uint64_t cache_read_tokens = 0;
  double audio_s = 0;  // seconds of audio sent
  bool ok = false;
  bool batch = false;  // written only when true
  bool dev = false;    // written only when true
  double usd = 0;
  friend bool operator==(const CallLine&, const CallLine&) = default;
};

// The user allowed one more run of a feature on a video.
struct AllowLine {
  std::int64_t at_ms = 0;
  std::string video;
  std::string allow;  // the feature
  friend bool operator==(const AllowLine&, const AllowLine&) = default;
};

class Ledger {
 public:
  explicit Ledger(std::filesystem::path file) : file_(std::move(file)) {}
  const std::filesystem::path& path() const { return file_; }

  // Each adds one line under the ledger's lock. The ledger never fails the
  // priced call: a line that cannot be written is dropped.
  void append(const CallLine& line);
  void append(const AllowLine& line);
  void allow_more(std::string_view video, std::string_view feature);

 private:
  void append_text(std::string line);
  std::filesystem::path file_;
  std::mutex lock_;
};

enum class Level { Ok, Warn, Over };

// How much of the monthly token allowance this month's use has taken.
struct Allowance {
  double used = 0;  // tokens, one decimal
  std::uint64_t allowance = 0;
  double remaining = 0;  // tokens, one decimal, never below 0
  std::uint32_t percent = 0;
  Level level = Level::Ok;
  std::optional<std::string> message;  // none when ok

  // From the allowance as set and the month's use in US dollars (a token is
  // a thousandth of a dollar).
  static Allowance of(std::uint64_t allowance, double month_use);

  friend bool operator==(const Allowance&, const Allowance&) = default;
};

// A whole number with its digits grouped by threes ("10,000"); a value that
// is negative or not finite is written as 0.
std::string group(std::uint64_t n);
std::string group(double whole);

}  // namespace vx_jobs::costs
