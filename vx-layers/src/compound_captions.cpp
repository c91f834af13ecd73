// The captions of an export shared out between the main render and the
// merged clips whose pictures draw their own.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <system_error>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/files.hpp"
#include "vx_layers/compound.hpp"
#include "vx_render/captions.hpp"

namespace vx_jobs::compound {

namespace fs = std::filesystem;
using vx_render::video::Subtitles;

namespace {

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<double> decimal(std::string_view s) {
  s = trimmed(s);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// H:MM:SS.cc in seconds; each field a decimal number.
std::optional<double> ass_time(std::string_view s) {
  const auto a = s.find(':');
  if (a == std::string_view::npos) return std::nullopt;
  const auto b = s.find(':', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  auto h = decimal(s.substr(0, a));
  auto m = decimal(s.substr(a + 1, b - a - 1));
  auto sec = decimal(s.substr(b + 1));
  if (!h || !m || !sec) return std::nullopt;
  return *h * 3600 + *m * 60 + *sec;
}

// The middle time of a dialogue line, when it has its two times.
std::optional<double> middle_of(std::string_view line) {
  constexpr std::string_view kDialogue = "Dialogue:";
  if (!line.starts_with(kDialogue)) return std::nullopt;
  std::string_view rest = line.substr(kDialogue.size());
  std::array<std::string_view, 3> fields;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos) {
      if (k < 2) return std::nullopt;
      fields[k] = rest;
      break;
    }
    fields[k] = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
  }
  auto start = ass_time(fields[1]);
  auto end = ass_time(fields[2]);
  if (!start || !end) return std::nullopt;
  return (*start + *end) / 2;
}

}  // namespace

SplitText split_ass(std::string_view text, const Classifier& classify) {
  SplitText out;
  std::string header;
  std::vector<std::pair<std::uint64_t, std::string>> lines;  // per part, its dialogue
  while (!text.empty()) {
    const auto lf = text.find('\n');
    const std::string_view line =
        text.substr(0, lf == std::string_view::npos ? text.size() : lf + 1);
    text.remove_prefix(line.size());
    const auto middle = middle_of(line);
    if (!middle) {
      // Headers, styles and lines that cannot be timed belong to every script.
      out.main += line;
      header += line;
      continue;
    }
    const auto id = classify(*middle);
    if (!id) {
      out.main += line;
      continue;
    }
    auto part =
        std::find_if(lines.begin(), lines.end(), [&](const auto& p) { return p.first == *id; });
    if (part == lines.end()) part = lines.insert(lines.end(), {*id, std::string()});
    part->second += line;
  }
  for (auto& [id, dialogue] : lines) out.parts.emplace_back(id, header + dialogue);
  return out;
}

std::expected<SplitCaptions, std::string> split(const Subtitles& captions,
                                                std::span<const MergedClip> merged,
                                                std::span<const PlacedClip> placed,
                                                std::uint32_t rate, const fs::path& work,
                                                std::string_view prefix) {
  // Each range of joined clips becomes the output span of its admitted clips.
  std::vector<std::pair<std::uint64_t, std::array<std::int64_t, 2>>> spans;
  for (const MergedClip& m : merged) {
    for (const auto& [first, last] : m.clips) {
      std::optional<std::array<std::int64_t, 2>> span;
      for (const PlacedClip& c : placed) {
        if (!c.admitted || c.number < 0 || static_cast<std::uint32_t>(c.number) < first ||
            static_cast<std::uint32_t>(c.number) > last)
          continue;
        span = span ? std::array{std::min((*span)[0], c.start), std::max((*span)[1], c.end)}
                    : std::array{c.start, c.end};
      }
      if (span) spans.emplace_back(m.id, *span);
    }
  }
  if (spans.empty()) return SplitCaptions{captions, {}};
  const double per = std::max<std::uint32_t>(rate, 1);
  const Classifier classify = [&](double t) -> std::optional<std::uint64_t> {
    for (const auto& [id, span] : spans)
      if (static_cast<double>(span[0]) / per <= t && t < static_cast<double>(span[1]) / per)
        return id;
    return std::nullopt;
  };
  auto read = [](const fs::path& file) -> std::expected<std::string, std::string> {
    auto text = vx_core::files::read_all(file);
    if (!text) return std::unexpected(fmt::format("reading the captions: {}", text.error().detail));
    return *text;
  };
  auto main_text = read(captions.ass);
  if (!main_text) return std::unexpected(main_text.error());
  const SplitText main = split_ass(*main_text, classify);
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", work.string(), ec.message()));
  auto write = [](const fs::path& file, std::string_view text) -> std::expected<void, std::string> {
    auto written = vx_acoustic::arrays::write_atomic(file, text);
    if (!written)
      return std::unexpected(fmt::format("writing the captions: {}", written.error().message()));
    return {};
  };
  SplitCaptions out{captions, {}};
  if (captions.behind_ass) {
    auto behind = read(*captions.behind_ass);
    if (!behind) return std::unexpected(behind.error());
    // Behind-the-person lines inside a merged clip are drawn by nobody: the
    // clip's picture has no person to stand behind.
    const fs::path rest = work / fmt::format("{}_behind_rest.ass", prefix);
    if (auto w = write(rest, split_ass(*behind, classify).main); !w)
      return std::unexpected(w.error());
    out.rest.behind_ass = rest;
  }
  std::vector<std::pair<std::uint64_t, std::vector<vx_render::video::CaptionImage>>> shares;
  out.rest.pictures.clear();
  for (const auto& picture : captions.pictures) {
    if (auto id = classify((picture.start + picture.end) / 2)) {
      auto share =
          std::find_if(shares.begin(), shares.end(), [&](const auto& s) { return s.first == *id; });
      if (share == shares.end()) share = shares.insert(shares.end(), {*id, {}});
      share->second.push_back(picture);
    } else {
      out.rest.pictures.push_back(picture);
    }
  }
  const fs::path rest = work / fmt::format("{}_rest.ass", prefix);
  if (auto w = write(rest, main.main); !w) return std::unexpected(w.error());
  out.rest.ass = rest;
  for (const auto& [id, text] : main.parts) {
    const fs::path own = work / fmt::format("{}_m{}.ass", prefix, id);
    if (auto w = write(own, text); !w) return std::unexpected(w.error());
    Subtitles part = captions;
    part.ass = own;
    part.behind_ass.reset();
    part.pictures.clear();
    for (const auto& [share_id, pictures] : shares)
      if (share_id == id) part.pictures = pictures;
    out.merged.emplace_back(id, std::move(part));
  }
  return out;
}

}  // namespace vx_jobs::compound
