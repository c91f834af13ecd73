#include "vx_jobs/costs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "jsonl.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_jobs/costs_json.hpp"

namespace vx_jobs::costs {
namespace json = vx_core::json;

namespace {
double round1(double v) {
  return std::round(v * 10) / 10;
}

std::uint64_t whole_up(double v) {
  const double up = std::ceil(v);
  if (!(up >= 0)) return 0;
  if (up >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(up);
}

template <class Line>
std::string line_text(const Line& line) {
  auto text = json::to_json(line, json::Layout::Compact);
  return text ? std::move(*text) + '\n' : std::string();
}
}  // namespace

void Ledger::append_text(std::string line) {
  if (line.empty()) return;
  std::lock_guard hold(lock_);
  // A ledger line that cannot be written is dropped: the call it prices has
  // already happened and must not fail for it.
  (void)detail::make_log_folder(file_.parent_path());
  (void)detail::append_lines(file_, line);
}

void Ledger::append(const CallLine& line) {
  append_text(line_text(line));
}
void Ledger::append(const AllowLine& line) {
  append_text(line_text(line));
}

void Ledger::allow_more(std::string_view video, std::string_view feature) {
  append(AllowLine{corrections::now_ms(), std::string(video), std::string(feature)});
}

Allowance Allowance::of(std::uint64_t allowance, double month_use) {
  Allowance a;
  const double a1 = static_cast<double>(std::max<std::uint64_t>(allowance, 1));
  a.allowance = allowance;
  a.used = round1(month_use * 1000);
  const double percent = std::floor(a.used / a1 * 100);
  a.percent = percent >= 4294967295.0 ? UINT32_MAX
              : percent >= 0          ? static_cast<std::uint32_t>(percent)
                                      : 0;
  a.remaining = std::max(0.0, round1(a1 - a.used));
  if (a.used >= a1) {
    a.level = Level::Over;
    a.message = fmt::format(
        "You're out of tokens: this month's {} are used ({} used). New generations are stopped "
        "until next month; finished videos still export.",
        group(allowance), group(whole_up(a.used)));
  } else if (a.percent >= 80) {
    a.level = Level::Warn;
    a.message = fmt::format("You've used {}% of this month's {} tokens: {} left.", a.percent,
                            group(allowance), group(whole_up(a.remaining)));
  }
  return a;
}

std::string group(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string group(double whole) {
  if (!std::isfinite(whole) || whole < 0) return "0";
  return group(whole >= 18446744073709551616.0 ? UINT64_MAX : static_cast<std::uint64_t>(whole));
}

}  // namespace vx_jobs::costs
