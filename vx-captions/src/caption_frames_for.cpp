// An output's captions as spans of frames that look the same, each span
// named by everything that decides its look so that its pictures are drawn
// once and found again by any later edit that leaves it alone.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>

#include "vx_core/digest.hpp"
#include "vx_core/int128.hpp"
#include "vx_captions/caption_frames.hpp"
#include "vx_render/captions.hpp"
#include "vx_render/filters.hpp"

namespace vx_jobs::caption_frames {

namespace fs = std::filesystem;
using vx_core::i128;
using vx_render::video::Subtitles;

namespace {

constexpr std::uint32_t kVersion = 3;

std::string digest(std::string_view bytes, std::size_t chars) {
  return vx_core::digest::blake3_hex({bytes}).substr(0, chars);
}

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string file_digest(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  return digest(file_bytes(file), 16);
}

void replace_all(std::string& text, const std::string& from, std::string_view to) {
  if (from.empty()) return;
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::int64_t> whole(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

struct Event {
  std::string key;
  std::size_t file = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool animated = false;
};

struct Picture {
  std::string name;
  std::uint64_t from = 0;
  std::uint64_t to = 0;  // included
};

struct Seg {
  std::string name;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool animated = false;
  bool blank = false;
};

// The start of frame f in whole milliseconds, held to 64 bits.
std::int64_t frame_ms(std::uint64_t f, std::int64_t num, std::int64_t den) {
  const i128 t = static_cast<i128>(f) * den * 1000 / num;
  return t > vx_core::kI64Max ? std::numeric_limits<std::int64_t>::max()
                              : static_cast<std::int64_t>(t);
}

std::optional<Drawn> cached_pics(const Seg& seg, const fs::path& folder) {
  if (seg.blank) return Drawn{{std::nullopt}};
  return load_drawn(folder, seg.name);
}

}  // namespace

std::optional<std::int64_t> ass_time_ms(std::string_view text) {
  text = trimmed(text);
  const auto a = text.find(':');
  if (a == std::string_view::npos) return std::nullopt;
  const auto b = text.find(':', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  std::string_view seconds = text.substr(b + 1);
  seconds = seconds.substr(0, seconds.find(':'));
  const auto dot = seconds.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto h = whole(text.substr(0, a));
  auto m = whole(text.substr(a + 1, b - a - 1));
  auto s = whole(seconds.substr(0, dot));
  auto f = whole(seconds.substr(dot + 1));
  if (!h || !m || !s || !f) return std::nullopt;
  return ((*h * 3600 + *m * 60 + *s) * 1000) + *f * 10;
}

std::expected<std::optional<CaptionFrames>, std::string> frames_for(
    const vx_media::sidecar::Sidecar& tools, std::span<const Subtitles> layers,
    std::string_view name, const fs::path& base, std::uint32_t out_width, std::uint32_t out_height,
    std::uint32_t width, std::uint32_t height, std::int64_t num, std::int64_t den,
    std::uint64_t frames, const DrawMode& mode, const fs::path& work,
    const vx_media::sidecar::CancelToken* cancel) {
  if (layers.empty()) return std::nullopt;
  const std::int64_t per = std::max<std::int64_t>(den, 1);
  const fs::path folder = base / std::string(name) / fmt::format("{}x{}", width, height);
  const FrameRate rate{num, per};

  // Everything about the look that is not a line of text.
  std::string style = fmt::format("v{} {}x{} {}x{} {}/{}", kVersion, out_width, out_height, width,
                                  height, num, den);
  for (const Subtitles& layer : layers) {
    std::string chain = layer.chain();
    replace_all(chain, vx_render::video::filter_path(layer.ass), "ASS");
    replace_all(chain, vx_render::video::filter_path(layer.fonts), "FONTS");
    if (layer.behind_ass) {
      replace_all(chain, vx_render::video::filter_path(*layer.behind_ass), "BEHIND");
      replace_all(chain, vx_render::video::filter_path(layer.matte), "MASKS");
    }
    for (const auto& picture : layer.pictures)
      replace_all(chain, vx_render::video::filter_path(picture.path), file_digest(picture.path));
    style += "\n" + chain;
  }
  const std::string style_hash = vx_core::digest::blake3_hex({style});

  // The dialogue lines of every file, the behind files after their layer's.
  std::vector<fs::path> files;
  std::vector<bool> behind_file;
  for (const Subtitles& layer : layers) {
    files.push_back(layer.ass);
    behind_file.push_back(false);
    if (layer.behind_ass) {
      files.push_back(*layer.behind_ass);
      behind_file.push_back(true);
    }
  }
  std::vector<Event> events;
  std::vector<std::string> file_keys;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string text = file_bytes(files[i]);
    const std::string_view header = std::string_view(text).substr(0, text.find("[Events]"));
    file_keys.push_back(fmt::format("{}:{}", i, digest(header, 16)));
    std::string_view rest = text;
    while (!rest.empty()) {
      const auto lf = rest.find('\n');
      std::string_view line = rest.substr(0, lf);
      rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (line.size() <= 8 || !line.starts_with("Dialogue") || line[8] != ':') continue;
      std::string_view body = line.substr(9);
      std::vector<std::string_view> fields;
      while (fields.size() < 9) {
        const auto comma = body.find(',');
        if (comma == std::string_view::npos) break;
        fields.push_back(body.substr(0, comma));
        body.remove_prefix(comma + 1);
      }
      if (fields.size() < 9) continue;
      fields.push_back(body);
      auto start = ass_time_ms(fields[1]);
      auto end = ass_time_ms(fields[2]);
      if (!start || !end) continue;
      std::string key(trimmed(fields[0]));
      for (std::size_t k = 3; k <= 8; ++k) key += "," + std::string(fields[k]);
      key += "," + std::string(fields[9]);
      events.push_back({std::move(key), i, *start, *end, moving_text(fields[9])});
    }
  }

  std::vector<Picture> pictures;
  for (const Subtitles& layer : layers)
    for (const auto& p : layer.pictures) {
      auto span = placed_picture_span(
          PlacedPicture{p.path.string(), {p.x, p.y, p.size}, p.start, p.end}, rate);
      pictures.push_back({std::move(span.key), span.first, span.last});
    }

  auto frame_of = [&](std::int64_t ms) { return std::min(frames, frame_at_ms(rate, ms)); };
  std::vector<std::uint64_t> bounds{0, frames};
  for (const Event& e : events) {
    bounds.push_back(frame_of(e.start));
    bounds.push_back(frame_of(e.end));
  }
  for (const Picture& p : pictures) {
    bounds.push_back(std::min(frames, p.from));
    bounds.push_back(std::min(frames, p.to + 1));
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

  // The masks file changes the look of every frame a behind caption shows.
  std::string masks;
  for (const Subtitles& layer : layers) {
    if (!layer.behind_ass) continue;
    std::error_code ec;
    const auto size = fs::file_size(layer.matte, ec);
    const auto time = ec ? fs::file_time_type() : fs::last_write_time(layer.matte, ec);
    if (!ec) masks = fmt::format("{}:{}", size, time.time_since_epoch().count());
    break;
  }

  std::vector<Seg> segments;
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    Seg seg{{}, bounds[k], bounds[k + 1], false, false};
    const std::uint64_t a = seg.start;
    std::vector<std::string> lines;
    bool behind = false;
    bool seen = false;
    for (const Event& e : events) {
      if (!(frame_of(e.start) <= a && a < frame_of(e.end))) continue;
      seen = true;
      const bool from_behind = behind_file[e.file];
      behind = behind || from_behind;
      seg.animated = seg.animated || e.animated;
      if (!e.animated && !from_behind)
        lines.push_back(fmt::format("{}|{}", file_keys[e.file], e.key));
      else
        lines.push_back(fmt::format("{}|{}|{}|{}", file_keys[e.file], e.key,
                                    frame_ms(a, num, per) - e.start, e.end - e.start));
    }
    std::sort(lines.begin(), lines.end());
    for (const Picture& p : pictures)
      if (p.from <= a && a <= p.to) {
        seen = true;
        lines.push_back("img|" + p.name);
      }
    seg.animated = seg.animated || behind;
    seg.blank = !seen;
    if (behind) lines.push_back(fmt::format("masks|{}|{}", masks, a));
    if (seg.animated) lines.push_back(fmt::format("len|{}", seg.end - a));
    std::string joined;
    for (std::size_t n = 0; n < lines.size(); ++n) joined += (n ? "\n" : "") + lines[n];
    seg.name = digest(style_hash + "\n" + joined, 32);
    segments.push_back(std::move(seg));
  }

  auto draw = [&](const std::vector<const Seg*>& batch) -> std::expected<void, std::string> {
    std::error_code ec;
    fs::create_directories(folder / "segs", ec);
    if (!ec) fs::create_directories(folder / "pics", ec);
    if (ec) return std::unexpected(fmt::format("the caption pictures' folder: {}", ec.message()));
    std::vector<std::uint64_t> wanted;
    for (const Seg* s : batch) {
      if (!s->animated) {
        wanted.push_back(s->start);
        continue;
      }
      for (std::uint64_t f = s->start; f < s->end; ++f) wanted.push_back(f);
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    auto drawn = draw_frames(tools, layers, out_width, out_height, num, den, wanted, width, height,
                             work, cancel, folder);
    if (!drawn) return std::unexpected(drawn.error());
    for (const Seg* s : batch) {
      Drawn record;
      const std::uint64_t last = s->animated ? s->end : s->start + 1;
      for (std::uint64_t f = s->start; f < last; ++f) {
        auto it = drawn->find(f);
        if (it == drawn->end()) return std::unexpected("ffmpeg drew fewer frames than asked");
        record.pics.push_back(it->second);
      }
      if (auto saved = save_drawn(folder, s->name, record); !saved)
        return std::unexpected(fmt::format("writing a caption segment: {}", saved.error().detail));
    }
    return {};
  };

  if (mode.kind == DrawMode::Kind::frame) {
    const std::uint64_t f = frames == 0 ? 0 : std::min(mode.frame, frames - 1);
    for (const Seg& s : segments)
      if (s.start <= f && f < s.end && !cached_pics(s, folder)) {
        if (auto done = draw({&s}); !done) return std::unexpected(done.error());
      }
  } else if (mode.kind == DrawMode::Kind::near) {
    const auto began = std::chrono::steady_clock::now();
    const std::uint64_t c = mode.frame;
    std::vector<const Seg*> missing;
    for (const Seg& s : segments)
      if (!cached_pics(s, folder)) missing.push_back(&s);
    auto distance = [c](const Seg* s) -> std::uint64_t {
      if (s->start <= c && c + 1 <= s->end) return 0;
      return c < s->start ? s->start - c : c - (s->end - 1);
    };
    std::stable_sort(missing.begin(), missing.end(),
                     [&](const Seg* x, const Seg* y) { return distance(x) < distance(y); });
    const auto window = static_cast<std::uint64_t>(static_cast<i128>(num) * 12 / per);
    auto far = [](std::uint64_t x, std::uint64_t y) { return x > y ? x - y : y - x; };
    while (!missing.empty() && std::chrono::steady_clock::now() - began < mode.budget) {
      const std::uint64_t centre = missing.front()->start;
      std::vector<const Seg*> batch;
      std::vector<const Seg*> left;
      for (const Seg* s : missing)
        (far(s->start, centre) <= window / 2 && far(s->end, centre) <= window ? batch : left)
            .push_back(s);
      if (batch.empty()) batch.push_back(missing.front()), left.erase(left.begin());
      if (auto done = draw(batch); !done) return std::unexpected(done.error());
      missing = std::move(left);
    }
    prune_pics(folder);
  }

  CaptionFrames out;
  out.version = kVersion;
  out.fps = {num, den};
  out.width = width;
  out.height = height;
  out.frames = frames;
  out.folder = folder;
  std::string names;
  for (const Seg& s : segments) {
    names += (names.empty() ? "" : ",") + s.name;
    auto drawn = cached_pics(s, folder);
    if (!drawn) {
      if (!out.pending.empty() && out.pending.back()[1] == s.start)
        out.pending.back()[1] = s.end;
      else
        out.pending.push_back({s.start, s.end});
      continue;
    }
    auto add = [&](std::uint64_t from, std::uint64_t to, const std::optional<std::string>& file) {
      if (!out.runs.empty() && out.runs.back().to == from && out.runs.back().file == file)
        out.runs.back().to = to;
      else
        out.runs.push_back({from, to, file});
    };
    if (s.animated) {
      for (std::uint64_t k = 0; k < s.end - s.start && k < drawn->pics.size(); ++k)
        add(s.start + k, s.start + k + 1, drawn->pics[k]);
    } else {
      add(s.start, s.end, drawn->pics.empty() ? std::nullopt : drawn->pics.front());
    }
  }
  out.key = digest(names, 24);
  return out;
}

}  // namespace vx_jobs::caption_frames
