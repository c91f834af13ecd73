#include "vx_app/media/import.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"
#include "vx_pipeline/combine.hpp"

namespace vx_app::import {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kTotalLimit = 200ull << 30;
constexpr std::uint64_t kBigEntry = 64ull << 20;
constexpr std::uint64_t kRatioLimit = 200;
constexpr std::string_view kMedia[] = {"mov", "mp4", "m4v", "mkv",  "mxf",  "avi",  "mts", "wav",
                                       "m4a", "mp3", "aif", "webm", "m2ts", "flac", "aiff"};

std::string sys_error(int err) {
  return std::error_code(err, std::generic_category()).message();
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool is_media(const fs::path& rel) {
  std::string ext = rel.extension().string();
  if (ext.size() < 2) return false;
  ext.erase(0, 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(kMedia), std::end(kMedia), ext) != std::end(kMedia);
}

// One entry that passed every check before unpacking.
std::optional<double> number(std::string_view s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

struct Accepted {
  zip_uint64_t index = 0;
  std::string name;
  fs::path rel;
  std::uint64_t size = 0;
};

}  // namespace

std::optional<std::uint64_t> disk_free(const fs::path& folder) {
  std::error_code ec;
  const auto info = fs::space(folder, ec);
  if (ec) return std::nullopt;
  return info.available;
}

bool junk(std::string_view name) {
  std::size_t start = 0;
  while (start <= name.size()) {
    const auto end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty() &&
        (part == "__MACOSX" || part.front() == '.' || part == "desktop.ini" || part == "Thumbs.db"))
      return true;
    start = end + 1;
  }
  return false;
}

std::optional<fs::path> enclosed_name(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (name.front() == '/' || name.front() == '\\') return std::nullopt;
  fs::path out;
  std::size_t start = 0;
  bool first = true;
  while (start <= name.size()) {
    const auto end = std::min(name.find_first_of("/\\", start), name.size());
    const std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (first && part.size() >= 2 && part[1] == ':') return std::nullopt;  // a drive
    first = false;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    out /= std::string(part);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::expected<Extracted, std::string> extract_zip(const fs::path& archive,
                                                  const fs::path& destination,
                                                  const FreeSpace& free_space) {
  std::FILE* file = std::fopen(archive.c_str(), "rbe");
  if (!file) return std::unexpected("can't open the zip: " + sys_error(errno));
  zip_error_t open_error;
  zip_error_init(&open_error);
  // The source owns the file from here on.
  zip_source_t* src = zip_source_filep_create(file, 0, -1, &open_error);
  std::unique_ptr<zip_t, ZipCloser> zip(src ? zip_open_from_source(src, ZIP_RDONLY, &open_error)
                                            : nullptr);
  if (!zip) {
    std::string why = zip_error_strerror(&open_error);
    zip_error_fini(&open_error);
    if (src)
      zip_source_free(src);
    else
      std::fclose(file);
    return std::unexpected("not a zip file the app can read: " + why);
  }
  zip_error_fini(&open_error);

  const std::string shown = archive.string();
  Extracted out;
  std::vector<Accepted> accepted;
  std::uint64_t total = 0;
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  // Every entry is judged by its declared sizes before a byte is written, so
  // an archive that would not fit is refused with nothing unpacked.
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    std::unique_ptr<zip_file_t, FileCloser> probe(zip_fopen_index(zip.get(), index, 0));
    if (!probe || zip_stat_index(zip.get(), index, 0, &st) != 0) {
      out.skipped.push_back({fmt::format("{}: entry {}", shown, i),
                             std::string("damaged entry: ") + zip_strerror(zip.get()), false});
      continue;
    }
    probe.reset();
    // Guessing reads a name that is not UTF-8 as code page 437.
    const char* raw = zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
    const std::string name = raw ? raw : "";
    const std::string label = fmt::format("{}: {}", shown, name);
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;
    const auto rel = enclosed_name(name);
    if (!rel) {
      out.skipped.push_back({label, "unsafe path in the zip", false});
      continue;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(zip.get(), index, 0, &opsys, &attr) == 0 &&
        opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK) {
      out.skipped.push_back({label, "a link (skipped for safety)", false});
      continue;
    }
    if (junk(name)) {
      out.skipped.push_back({label, "macOS or system file", false});
      continue;
    }
    if (!is_media(*rel)) {
      out.skipped.push_back({label, "not a video", false});
      continue;
    }
    const std::uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    const std::uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    if (size == 0) {
      out.skipped.push_back({label, "empty file", false});
      continue;
    }
    if (packed != 0 && size > kBigEntry && size / packed > kRatioLimit) {
      out.skipped.push_back(
          {label, "compressed too much to be a video (skipped for safety)", false});
      continue;
    }
    total += size;
    if (total > kTotalLimit) return std::unexpected("the zip expands to more than 200 GB");
    accepted.push_back({index, name, *rel, size});
  }
  const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
  if (free_space)
    if (const auto free = free_space(folder); free && total > *free)
      return std::unexpected(fmt::format(
          "the zip expands to {} bytes and the disk has only {} bytes free", total, *free));

  fs::path part = destination;
  part.replace_extension("part");
  std::error_code ec;
  fs::remove_all(part, ec);
  fs::create_directories(part, ec);
  if (ec) return std::unexpected(fmt::format("creating {}: {}", part.string(), ec.message()));

  std::vector<char> buffer(1 << 20);
  for (const auto& a : accepted) {
    const fs::path target = part / a.rel;
    fs::create_directories(target.parent_path(), ec);
    if (ec)
      return std::unexpected(
          fmt::format("creating {}: {}", target.parent_path().string(), ec.message()));
    std::unique_ptr<zip_file_t, FileCloser> entry(zip_fopen_index(zip.get(), a.index, 0));
    if (!entry)
      return std::unexpected(fmt::format("extracting {}: {}", a.name, zip_strerror(zip.get())));
    const int out_fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out_fd < 0)
      return std::unexpected(fmt::format("writing {}: {}", target.string(), sys_error(errno)));
    std::uint64_t copied = 0;
    std::optional<std::string> failure;
    std::optional<std::string> damaged;
    while (copied <= a.size) {
      const std::uint64_t want = std::min<std::uint64_t>(buffer.size(), a.size + 1 - copied);
      const zip_int64_t n = zip_fread(entry.get(), buffer.data(), want);
      if (n < 0) {
        const int why = zip_error_code_zip(zip_file_get_error(entry.get()));
        // Damage of this entry alone: the rest of the archive still unpacks.
        if (why == ZIP_ER_CRC || why == ZIP_ER_INCONS || why == ZIP_ER_COMPRESSED_DATA)
          damaged = zip_file_strerror(entry.get());
        else
          failure = zip_file_strerror(entry.get());
        break;
      }
      if (n == 0) break;
      for (zip_int64_t done = 0; done < n;) {
        const ssize_t w = ::write(out_fd, buffer.data() + done, static_cast<std::size_t>(n - done));
        if (w < 0) {
          if (errno == EINTR) continue;
          failure = sys_error(errno);
          break;
        }
        done += w;
      }
      if (failure) break;
      copied += static_cast<std::uint64_t>(n);
    }
    ::close(out_fd);
    if (failure) return std::unexpected(fmt::format("extracting {}: {}", a.name, *failure));
    if (copied == a.size && !damaged) {
      out.files.push_back(destination / a.rel);
    } else {
      fs::remove(target, ec);
      out.skipped.push_back({fmt::format("{}: {}", shown, a.name),
                             copied != a.size
                                 ? std::string("damaged entry (its size doesn't match)")
                                 : "damaged entry: " + *damaged,
                             false});
    }
  }
  zip.reset();

  fs::remove_all(destination, ec);
  fs::rename(part, destination, ec);
  if (ec) return std::unexpected("saving the extracted clips: " + ec.message());
  std::stable_sort(out.files.begin(), out.files.end(), [](const fs::path& a, const fs::path& b) {
    return vx_jobs::combine::natural_cmp(
               vx_core::utf8::repaired(a.string(), vx_core::utf8::Repair::EachPiece),
               vx_core::utf8::repaired(b.string(), vx_core::utf8::Repair::EachPiece)) < 0;
  });
  return out;
}

std::optional<double> parse_rate(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto num = number(text.substr(0, slash));
  const auto den = number(text.substr(slash + 1));
  if (!num || !den || !(*num > 0) || !(*den > 0)) return std::nullopt;
  return *num / *den;
}

std::optional<ClipProbe> read_clip_probe(std::string_view ffprobe_json) {
  auto doc = vx_core::json::parse(ffprobe_json);
  if (!doc) return std::nullopt;
  const auto* streams = doc->find("streams");
  if (!streams || !streams->is_array() || streams->as_array().empty()) return std::nullopt;
  const auto& s = streams->as_array().front();
  auto dimension = [&](std::string_view key) -> std::optional<std::uint32_t> {
    const auto* v = s.find(key);
    if (!v || v->kind() != vx_core::json::Value::Kind::PosInt || v->as_pos_int() > UINT32_MAX)
      return std::nullopt;
    return static_cast<std::uint32_t>(v->as_pos_int());
  };
  const auto w = dimension("width");
  const auto h = dimension("height");
  if (!w || !h) return std::nullopt;
  ClipProbe p{0.0, *w, *h, std::nullopt};
  if (const auto* side = s.find("side_data_list"); side && side->is_array())
    for (const auto& item : side->as_array()) {
      const auto* r = item.find("rotation");
      if (!r || !(r->kind() == vx_core::json::Value::Kind::PosInt ||
                  r->kind() == vx_core::json::Value::Kind::NegInt))
        continue;
      const std::int64_t deg =
          r->kind() == vx_core::json::Value::Kind::PosInt
              ? static_cast<std::int64_t>(std::min<std::uint64_t>(r->as_pos_int(), INT64_MAX))
              : r->as_neg_int();
      if (((deg % 180) + 180) % 180 == 90) std::swap(p.width, p.height);
      break;
    }
  if (const auto* rate = s.find("avg_frame_rate"); rate && rate->is_string())
    p.fps = parse_rate(rate->as_string());
  if (const auto* format = doc->find("format"))
    if (const auto* d = format->find("duration"); d && d->is_string())
      if (auto secs = number(d->as_string())) p.duration = *secs;
  return p;
}

std::optional<ClipProbe> probe_clip(const vx_media::sidecar::Sidecar& tools, const fs::path& file) {
  vx_media::sidecar::RunOptions options;
  options.stage = "scanning";
  options.path = file;
  options.timeout = std::chrono::seconds(30);
  auto out = tools.run(vx_media::sidecar::Tool::Ffprobe,
                       {"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=width,height,avg_frame_rate:stream_side_data=rotation:format="
                        "duration",
                        "-of", "json", file.string()},
                       options);
  if (!out) return std::nullopt;
  return read_clip_probe(out->stdout_bytes);
}

std::string safe_name(std::string_view text) {
  std::string mapped;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = vx_core::utf8::decode(text.substr(i));
    const auto c = static_cast<UChar32>(d.c);
    const auto type = u_charType(c);
    const bool alnum = u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER ||
                       type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    const bool kept =
        d.c != vx_core::utf8::kReplacement &&
        (alnum || d.c == ' ' || d.c == '-' || d.c == '_' || d.c == '(' || d.c == ')' || d.c == '.');
    if (kept)
      mapped.append(text.substr(i, d.len));
    else
      mapped += '_';
    i += d.len;
  }
  std::string_view s = vx_core::utf8::trim(mapped);
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  if (s.empty()) return "clip";
  return std::string(s.substr(0, vx_core::utf8::prefix(s, 80)));
}

}  // namespace vx_app::import
