#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>

#include "vx_core/digest.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_retake/client_json.hpp"
#include "vx_retake/prompt.hpp"

namespace vx_retake::client {

namespace {

namespace json = vx_core::json;

// The ranges start at the window's first word, follow on one another and end
// at its last word.
bool covers_window(const std::vector<Range>& ranges, std::uint32_t first, std::uint32_t last) {
  if (ranges.empty() || ranges.front().first != first) return false;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    if (ranges[k].last < ranges[k].first) return false;
    if (k > 0 && std::uint64_t{ranges[k - 1].last} + 1 != ranges[k].first) return false;
  }
  return ranges.back().last == last;
}

// The whole text to "{path}.part", synced, then renamed over the path.
bool write_through_part(const std::filesystem::path& path, std::string_view text) {
  const std::string part = path.string() + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t at = 0; ok && at < text.size();) {
    const auto n = ::write(fd, text.data() + at, text.size() - at);
    ok = n > 0;
    at += ok ? static_cast<std::size_t>(n) : 0;
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string cache_key(bool editing_rules, std::string_view payload, std::string_view model,
                      std::string_view effort) {
  const auto [prompt_digest, schema_digest] = prompt::hashes_for(editing_rules);
  constexpr std::string_view kEnd("\0", 1);
  return vx_core::digest::blake3_hex({payload, kEnd, prompt::prompt_version_for(editing_rules),
                                      kEnd, prompt_digest, kEnd, model, kEnd, schema_digest, kEnd,
                                      effort, kEnd});
}

std::optional<Cached> recorded_answer(const std::filesystem::path& folder, std::string_view key,
                                      std::uint32_t first_word, std::uint32_t last_word) {
  auto text = vx_core::files::read_all(folder / fmt::format("{}.json", key));
  if (!text) return std::nullopt;
  auto cached = json::parse_json_bytes<Cached>(*text);
  if (!cached || !covers_window(cached->ranges, first_word, last_word)) return std::nullopt;
  return std::move(*cached);
}

void record_answer(const std::filesystem::path& folder, std::string_view key,
                   const Cached& answer) {
  auto text = json::to_json(answer, json::Layout::Compact);
  if (text) (void)write_through_part(folder / fmt::format("{}.json", key), *text);
}

void record_rejected(const std::filesystem::path& folder, std::string_view key,
                     std::uint32_t attempt, const json::Value& answer, std::string_view why) {
  json::Object o;
  for (auto name : {"content", "stop_reason", "usage"}) {
    const auto* v = answer.find(name);
    o.emplace(name, v ? *v : json::Value());
  }
  o.emplace("why", std::string(why));
  (void)vx_core::files::write_atomic(folder / fmt::format("{}.failed-{}.json", key, attempt),
                                     json::write(json::Value(std::move(o)), json::Layout::Compact));
}

}  // namespace vx_retake::client
