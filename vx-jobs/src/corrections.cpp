#include "vx_jobs/corrections.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>

#include "jsonl.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/corrections_json.hpp"
#include "vx_jobs/loaders.hpp"

namespace vx_jobs::corrections {
namespace fs = std::filesystem;
namespace files = vx_core::files;
namespace json = vx_core::json;

namespace {

// One record as its log line. A float that is not finite would be written
// as null and make the line unreadable, which would lose the record.
std::expected<std::string, FileError> line_of(const fs::path& log, const Correction& c) {
  const auto& kind = vx_core::record::kind_of<Correction>();
  std::string bad = vx_core::record::erased::unreadable_float(kind, &c);
  if (!bad.empty())
    return std::unexpected(
        FileError{"checking the record", log, "`" + bad + "` is not a finite number", 0});
  auto text = json::to_json(c, json::Layout::Compact);
  if (!text) return std::unexpected(FileError{"encoding the record", log, text.error().message, 0});
  *text += '\n';
  return std::move(*text);
}

std::optional<Correction> read_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  auto c = json::parse_json_text<Correction>(line);
  if (!c) return std::nullopt;
  return std::move(*c);
}

}  // namespace

fs::path log_path(const fs::path& beside) {
  return beside.parent_path() / "corrections.jsonl";
}

std::vector<Correction> load(const fs::path& log) {
  return loaders::load_or_empty<std::vector<Correction>>(loaders::rows::corrections, log);
}

std::expected<void, FileError> append(const fs::path& log, const Correction& c) {
  auto line = line_of(log, c);
  if (!line) return std::unexpected(std::move(line.error()));
  if (auto made = detail::make_log_folder(log.parent_path()); !made) return made;
  auto lock = detail::FolderLock::take(log.parent_path());
  if (!lock) return std::unexpected(std::move(lock.error()));
  return detail::append_lines(log, *line);
}

std::expected<bool, FileError> update(const fs::path& log, std::string_view id,
                                      const std::function<void(Correction&)>& change) {
  auto lock = detail::FolderLock::take(log.parent_path());
  if (!lock) {
    // No folder means no log, and so no record to change.
    if (lock.error().code == ENOENT) return false;
    return std::unexpected(std::move(lock.error()));
  }
  // Read as text rather than loaded: the lines that do not change go back
  // byte for byte, the ones that do not load included.
  auto text = files::read_all(log);
  if (!text) {
    if (text.error().code == ENOENT) return false;
    return std::unexpected(std::move(text.error()));
  }
  std::vector<std::string_view> lines = detail::split_lines(*text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto c = read_line(lines[i]);
    if (!c || c->id != id) continue;
    change(*c);
    auto changed = line_of(log, *c);
    if (!changed) return std::unexpected(std::move(changed.error()));
    std::string out;
    out.reserve(text->size() + changed->size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (j == i) {
        out += *changed;
      } else {
        out += lines[j];
        out += '\n';
      }
    }
    if (auto written = files::write_atomic(log, out); !written)
      return std::unexpected(std::move(written.error()));
    return true;
  }
  return false;
}

std::int64_t now_ms() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return ms > 0 ? static_cast<std::int64_t>(ms) : 0;
}

std::string date(std::int64_t ms) {
  using namespace std::chrono;
  const sys_days day = floor<days>(sys_time<milliseconds>(milliseconds(ms)));
  const year_month_day ymd(day);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
}

std::string next_id(std::int64_t at_ms) {
  static std::atomic<std::uint64_t> counter{0};
  return fmt::format("{:x}-{:x}", at_ms, counter.fetch_add(1));
}

}  // namespace vx_jobs::corrections
