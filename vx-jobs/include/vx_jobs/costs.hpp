#pragma once
// The AI cost ledger: "costs.jsonl", one line per priced call and one per
// extra run the user allows; and the monthly allowance summary.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"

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

  // A Messages API reply priced: US$2, 10, 2.50, 4 and 0.10 per million
  // input, output, 5-minute cache-write, 1-hour cache-write and cache-read
  // tokens; nothing when the status is not 200.
  static CallLine anthropic(std::string_view video, std::string_view step, std::string_view run,
                            std::uint16_t status, std::string_view body);
  // A cloud transcription priced at US$0.0043 per minute of audio.
  static CallLine deepgram(std::string_view video, std::uint16_t status, std::string_view body);
  // The price again from the fields, batch calls at half price.
  static CallLine priced(CallLine call);

  friend bool operator==(const CallLine&, const CallLine&) = default;
};
using Call = CallLine;

// The user allowed one more run of a feature on a video.
struct AllowLine {
  std::int64_t at_ms = 0;
  std::string video;
  std::string allow;  // the feature
  friend bool operator==(const AllowLine&, const AllowLine&) = default;
};
using Allow = AllowLine;

// A local calendar date and the UTC offset that made it.
struct Local {
  std::int64_t year = 1970;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  std::int64_t offset_s = 0;
  // The proleptic Gregorian date of floor(ms / 1000) + offset seconds.
  static Local of(std::int64_t ms, std::int64_t offset_s);
  bool same_day(const Local& o) const { return year == o.year && month == o.month && day == o.day; }
  bool same_month(const Local& o) const { return year == o.year && month == o.month; }
};

struct Tokens {
  std::uint64_t input = 0;
  std::uint64_t output = 0;
  std::uint64_t cache_write = 0;
  std::uint64_t cache_read = 0;
  std::uint64_t calls = 0;
  friend bool operator==(const Tokens&, const Tokens&) = default;
};

struct CostSummary {
  double today_usd = 0;
  double month_usd = 0;
  std::map<std::uint32_t, double> by_day;  // this month only
  std::optional<double> video_usd;
  std::optional<std::uint64_t> video_calls;
  std::optional<std::map<std::string, double>> by_step;  // "?" for a line without a step
};

// The lines of "costs.jsonl" that count: every piece that parses, without
// development calls and tuning runs, in file order.
std::vector<vx_core::json::Value> ledger_entries(std::string_view text);

struct Allowance;

class Ledger {
 public:
  explicit Ledger(std::filesystem::path file) : file_(std::move(file)) {}
  const std::filesystem::path& path() const { return file_; }

  // Each adds one line under the ledger's lock. The ledger never fails the
  // priced call: a line that cannot be written is dropped.
  void append(const CallLine& line);
  void append(const AllowLine& line);
  // Forgets the runs of a step on a video, so that it may run twice more,
  // and records that the user allowed it.
  void allow_more(std::string_view video, std::string_view feature);

  // Appends a priced call, marked as a development call on a development
  // ledger, and logs it.
  void record(const CallLine& call);
  void set_dev(bool dev) { dev_ = dev; }

  // US$ of the step's answered calls, of one video and one local day when
  // given; 0 when none match.
  double spent(std::string_view step, std::optional<std::string_view> video = std::nullopt,
               std::optional<Local> day = std::nullopt) const;
  Tokens tokens(std::string_view step, std::optional<std::string_view> video = std::nullopt,
                std::optional<Local> day = std::nullopt) const;
  CostSummary summary(std::optional<std::string_view> video, const Local& today) const;
  // The average US$ of one run of a step on a video; none without runs.
  std::optional<double> per_run_usd(std::string_view video, std::string_view step) const;

  // A step runs automatically at most twice per video; the refusal text
  // otherwise.
  std::expected<void, std::string> start_run(std::string_view video, std::string_view step,
                                             std::string_view run);
  bool would_start(std::string_view video, std::string_view step, std::string_view run);

  // 0 or none: no allowance.
  void set_allowance(std::optional<std::uint64_t> tokens);
  std::optional<Allowance> allowance(const Local& today) const;
  // The stop text once this month's allowance is used up.
  std::expected<void, std::string> may_spend(const Local& today) const;

 private:
  void append_text(std::string line);
  std::vector<vx_core::json::Value> lines() const;
  std::vector<std::string>& runs_of(std::string_view video, std::string_view step);
  void load_runs();

  std::filesystem::path file_;
  std::mutex lock_;
  std::mutex runs_lock_;
  bool runs_loaded_ = false;
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> runs_;
  // Set by the settings on any thread while priced calls read it.
  std::atomic<std::uint64_t> allowance_{0};
  bool dev_ = false;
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
// A token amount for people: rounded up to a whole number, negatives as 0,
// anything not finite as "0".
std::string tokens_text(double tokens);
// The time stamp of a ledger line: milliseconds since the Unix epoch, 0
// for a clock set before it.
std::int64_t now_ms();

}  // namespace vx_jobs::costs
