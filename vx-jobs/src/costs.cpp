#include "vx_jobs/costs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "jsonl.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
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

std::uint64_t count_of(const json::Value* v) {
  return v && v->kind() == json::Value::Kind::PosInt ? v->as_pos_int() : 0;
}

std::optional<double> number_of(const json::Value* v) {
  if (!v || !v->is_number()) return std::nullopt;
  switch (v->kind()) {
    case json::Value::Kind::PosInt:
      return static_cast<double>(v->as_pos_int());
    case json::Value::Kind::NegInt:
      return static_cast<double>(v->as_neg_int());
    default:
      return v->as_float();
  }
}

const std::string* text_of(const json::Value& line, std::string_view key) {
  const auto* v = line.find(key);
  return v && v->is_string() ? &v->as_string() : nullptr;
}

bool flag_of(const json::Value& line, std::string_view key) {
  const auto* v = line.find(key);
  return v && v->is_bool() && v->as_bool();
}

double token_price(const CallLine& c) {
  const double write_1h =
      static_cast<double>(std::min(c.cache_write_tokens, c.cache_write_1h_tokens));
  const double write_5m = c.cache_write_tokens > c.cache_write_1h_tokens
                              ? static_cast<double>(c.cache_write_tokens - c.cache_write_1h_tokens)
                              : 0.0;
  return (static_cast<double>(c.input_tokens) * 2.0 + static_cast<double>(c.output_tokens) * 10.0 +
          write_5m * 2.5 + write_1h * 4.0 + static_cast<double>(c.cache_read_tokens) * 0.1) /
         1'000'000;
}

double audio_price(double audio_s) {
  return audio_s / 60 * 0.0043;
}

std::optional<Local> day_of(const json::Value& line, std::int64_t offset_s) {
  const auto* at = line.find("at_ms");
  if (!at) return std::nullopt;
  if (at->kind() == json::Value::Kind::PosInt && at->as_pos_int() <= INT64_MAX)
    return Local::of(static_cast<std::int64_t>(at->as_pos_int()), offset_s);
  if (at->kind() == json::Value::Kind::NegInt) return Local::of(at->as_neg_int(), offset_s);
  return std::nullopt;
}

// The lines a step's totals count: answered calls of that step, of the video
// and on the day when given.
bool counted(const json::Value& line, std::string_view step, std::optional<std::string_view> video,
             const std::optional<Local>& day) {
  const auto* s = text_of(line, "step");
  if (!s || *s != step || !flag_of(line, "ok")) return false;
  if (video) {
    const auto* v = text_of(line, "video");
    if (!v || *v != *video) return false;
  }
  if (day) {
    auto d = day_of(line, day->offset_s);
    if (!d || !d->same_day(*day)) return false;
  }
  return true;
}
}  // namespace

CallLine CallLine::anthropic(std::string_view video, std::string_view step, std::string_view run,
                             std::uint16_t status, std::string_view body) {
  auto parsed = json::parse(body);
  const json::Value reply = parsed ? std::move(*parsed) : json::Value();
  CallLine c;
  c.at_ms = corrections::now_ms();
  c.video = video;
  c.step = step;
  c.run = run;
  c.service = "anthropic";
  if (const auto* m = text_of(reply, "model")) c.model = *m;
  if (const auto* usage = reply.find("usage")) {
    c.input_tokens = count_of(usage->find("input_tokens"));
    c.output_tokens = count_of(usage->find("output_tokens"));
    c.cache_write_tokens = count_of(usage->find("cache_creation_input_tokens"));
    if (const auto* creation = usage->find("cache_creation"))
      c.cache_write_1h_tokens = count_of(creation->find("ephemeral_1h_input_tokens"));
    c.cache_read_tokens = count_of(usage->find("cache_read_input_tokens"));
  }
  c.ok = status == 200;
  c.usd = c.ok ? token_price(c) : 0.0;
  return c;
}

CallLine CallLine::deepgram(std::string_view video, std::uint16_t status, std::string_view body) {
  auto parsed = json::parse(body);
  const json::Value reply = parsed ? std::move(*parsed) : json::Value();
  CallLine c;
  c.at_ms = corrections::now_ms();
  c.video = video;
  c.step = "Transcription";
  c.service = "deepgram";
  c.model = "nova-3";
  if (const auto* meta = reply.find("metadata")) {
    if (const auto* info = meta->find("model_info"); info && info->is_object()) {
      const auto& o = info->as_object();
      if (!o.empty())
        if (const auto* name = text_of(o.begin()->second, "name")) c.model = *name;
    }
    c.audio_s = number_of(meta->find("duration")).value_or(0.0);
  }
  c.ok = status == 200;
  c.usd = c.ok ? audio_price(c.audio_s) : 0.0;
  return c;
}

CallLine CallLine::priced(CallLine call) {
  if (!call.ok)
    call.usd = 0;
  else if (call.service == "deepgram")
    call.usd = audio_price(call.audio_s);
  else if (call.service == "anthropic")
    call.usd = token_price(call) * (call.batch ? 0.5 : 1.0);
  else
    call.usd = 0;
  return call;
}

Local Local::of(std::int64_t ms, std::int64_t offset_s) {
  // Floor division throughout, so that times before the epoch fall on the
  // day before.
  auto floor_div = [](std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
  };
  const std::int64_t secs = floor_div(ms, 1000) + offset_s;
  const std::int64_t days = floor_div(secs, 86400);
  // Days to a civil date (proleptic Gregorian), by eras of 400 years.
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  return Local{yoe + era * 400 + (month <= 2 ? 1 : 0), month, day, offset_s};
}

std::vector<json::Value> ledger_entries(std::string_view text) {
  std::vector<json::Value> out;
  std::size_t at = 0;
  while (at <= text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    auto piece = text.substr(at, end - at);
    at = end + 1;
    auto v = json::parse(piece);
    if (!v) continue;
    if (flag_of(*v, "dev")) continue;
    if (const auto* run = text_of(*v, "run"); run && *run == "tune") continue;
    out.push_back(std::move(*v));
  }
  return out;
}

std::vector<json::Value> Ledger::lines() const {
  auto text = vx_core::files::read_all(file_);
  if (!text) return {};
  return ledger_entries(*text);
}

void Ledger::record(const CallLine& call) {
  CallLine line = call;
  line.dev = line.dev || dev_;
  append_text(line_text(line));
  if (vx_core::log::enabled(vx_core::log::Level::Info, "vx_jobs::costs")) {
    const double tenths = round1(line.usd / 0.001);
    vx_core::log::emit(vx_core::log::Level::Info, "vx_jobs::costs", "paid call",
                       {{"step", line.step},
                        {"service", line.service},
                        {"ok", line.ok ? "true" : "false"},
                        {"mz_tokens", json::format_f64(tenths)},
                        {"usd", json::format_f64(line.usd)},
                        {"input_tokens", std::to_string(line.input_tokens)},
                        {"output_tokens", std::to_string(line.output_tokens)},
                        {"cache_write_tokens", std::to_string(line.cache_write_tokens)},
                        {"cache_read_tokens", std::to_string(line.cache_read_tokens)},
                        {"audio_s", json::format_f64(line.audio_s)},
                        {"dev", line.dev ? "true" : "false"}});
  }
}

double Ledger::spent(std::string_view step, std::optional<std::string_view> video,
                     std::optional<Local> day) const {
  // Starts from +0: a sum of nothing is shown as 0, never as -0.
  double sum = 0.0;
  for (const auto& line : lines())
    if (counted(line, step, video, day)) sum += number_of(line.find("usd")).value_or(0.0);
  return sum;
}

Tokens Ledger::tokens(std::string_view step, std::optional<std::string_view> video,
                      std::optional<Local> day) const {
  Tokens t;
  for (const auto& line : lines()) {
    if (!counted(line, step, video, day)) continue;
    const auto in = count_of(line.find("input_tokens"));
    const auto out = count_of(line.find("output_tokens"));
    const auto write = count_of(line.find("cache_write_tokens"));
    const auto read = count_of(line.find("cache_read_tokens"));
    if (in == 0 && out == 0 && write == 0 && read == 0) continue;
    t.input += in;
    t.output += out;
    t.cache_write += write;
    t.cache_read += read;
    ++t.calls;
  }
  return t;
}

CostSummary Ledger::summary(std::optional<std::string_view> video, const Local& today) const {
  CostSummary s;
  if (video) {
    s.video_usd = 0.0;
    s.video_calls = 0;
    s.by_step.emplace();
  }
  for (const auto& line : lines()) {
    const auto usd = number_of(line.find("usd"));
    if (!usd) continue;
    if (auto d = day_of(line, today.offset_s); d && d->same_month(today)) {
      s.month_usd += *usd;
      s.by_day[d->day] += *usd;
      if (d->day == today.day) s.today_usd += *usd;
    }
    if (video) {
      const auto* v = text_of(line, "video");
      if (!v || *v != *video) continue;
      *s.video_usd += *usd;
      ++*s.video_calls;
      const auto* step = text_of(line, "step");
      (*s.by_step)[step ? *step : std::string("?")] += *usd;
    }
  }
  return s;
}

std::optional<double> Ledger::per_run_usd(std::string_view video, std::string_view step) const {
  double sum = 0;
  std::vector<std::string> runs;
  for (const auto& line : lines()) {
    const auto* v = text_of(line, "video");
    const auto* s = text_of(line, "step");
    if (!v || *v != video || !s || *s != step || !flag_of(line, "ok")) continue;
    sum += number_of(line.find("usd")).value_or(0.0);
    if (const auto* run = text_of(line, "run");
        run && std::find(runs.begin(), runs.end(), *run) == runs.end())
      runs.push_back(*run);
  }
  if (runs.empty()) return std::nullopt;
  return sum / static_cast<double>(runs.size());
}

void Ledger::load_runs() {
  if (runs_loaded_) return;
  for (const auto& line : lines()) {
    const auto* video = text_of(line, "video");
    const std::string no_video;
    const std::string& v = video ? *video : no_video;
    if (const auto* allow = text_of(line, "allow")) {
      runs_.erase({v, *allow});
      continue;
    }
    const auto* step = text_of(line, "step");
    const auto* run = text_of(line, "run");
    if (!step || !run || run->empty()) continue;
    auto& list = runs_[{v, *step}];
    if (std::find(list.begin(), list.end(), *run) == list.end()) list.push_back(*run);
  }
  runs_loaded_ = true;
}

std::vector<std::string>& Ledger::runs_of(std::string_view video, std::string_view step) {
  load_runs();
  return runs_[{std::string(video), std::string(step)}];
}

std::expected<void, std::string> Ledger::start_run(std::string_view video, std::string_view step,
                                                   std::string_view run) {
  std::lock_guard hold(runs_lock_);
  auto& list = runs_of(video, step);
  if (std::find(list.begin(), list.end(), run) != list.end()) return {};
  if (list.size() >= 2)
    return std::unexpected(fmt::format(
        "{} has already planned this video {} times, so it didn't plan again automatically (to "
        "save cost). Try again to plan it once more.",
        step, list.size()));
  list.emplace_back(run);
  return {};
}

bool Ledger::would_start(std::string_view video, std::string_view step, std::string_view run) {
  std::lock_guard hold(runs_lock_);
  load_runs();
  auto it = runs_.find({std::string(video), std::string(step)});
  if (it == runs_.end()) return true;
  const auto& list = it->second;
  return std::find(list.begin(), list.end(), run) != list.end() || list.size() < 2;
}

void Ledger::set_allowance(std::optional<std::uint64_t> tokens) {
  allowance_ = tokens.value_or(0);
}

std::optional<Allowance> Ledger::allowance(const Local& today) const {
  const std::uint64_t allowance = allowance_.load();
  if (allowance == 0) return std::nullopt;
  return Allowance::of(allowance, summary(std::nullopt, today).month_usd);
}

std::expected<void, std::string> Ledger::may_spend(const Local& today) const {
  auto a = allowance(today);
  if (a && a->level == Level::Over) return std::unexpected(a->message.value_or(""));
  return {};
}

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
  {
    // Never both locks at once: the runs map first, then the file.
    std::lock_guard hold(runs_lock_);
    load_runs();
    runs_.erase({std::string(video), std::string(feature)});
  }
  append(AllowLine{corrections::now_ms(), std::string(video), std::string(feature)});
}

Allowance Allowance::of(std::uint64_t allowance, double month_use) {
  Allowance a;
  const double a1 = static_cast<double>(std::max<std::uint64_t>(allowance, 1));
  a.allowance = allowance;
  a.used = round1(month_use / 0.001);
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

std::string tokens_text(double tokens) {
  if (!std::isfinite(tokens)) return "0";
  return group(whole_up(std::max(tokens, 0.0)));
}

std::int64_t now_ms() {
  return corrections::now_ms();
}

}  // namespace vx_jobs::costs
