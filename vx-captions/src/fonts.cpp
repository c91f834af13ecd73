#include "vx_captions/fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <tuple>

namespace vx_jobs::fonts {

namespace fs = std::filesystem;

namespace {

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// `n` bytes at `offset` of an open font file; fewer at its end.
std::vector<std::uint8_t> bytes_at(std::ifstream& in, std::uint64_t offset, std::size_t n) {
  std::vector<std::uint8_t> out(n);
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
  out.resize(in ? n : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return out;
}

// Owns one fontconfig configuration for the length of a call: the listing
// sees the fonts installed now, not those of the program's start.
class FontConfig {
 public:
  FontConfig() : config_(FcInitLoadConfigAndFonts()) {}
  ~FontConfig() {
    if (config_) FcConfigDestroy(config_);
  }
  FontConfig(const FontConfig&) = delete;
  FontConfig& operator=(const FontConfig&) = delete;
  FcConfig* get() const { return config_; }

 private:
  FcConfig* config_;
};

std::string pattern_text(FcPattern* p, const char* key) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, key, 0, &s) != FcResultMatch || !s) return {};
  return reinterpret_cast<const char*>(s);
}

// The style words of a font file name after its family: "Montserrat-Bold.ttf"
// gives "Bold", "Montserrat-BlackItalic.ttf" "BlackItalic".
std::string file_style(std::string_view file) {
  std::string stem = fs::path(file).stem().string();
  auto dash = stem.rfind('-');
  return dash == std::string::npos ? std::string() : stem.substr(dash + 1);
}

}  // namespace

std::vector<fs::path> mac_folders(const fs::path& home) {
  return {"/System/Library/Fonts", "/Library/Fonts", home / "Library/Fonts"};
}

std::vector<fs::path> font_folders(const fs::path& home) {
  std::vector<fs::path> out;
  FontConfig config;
  if (config.get()) {
    FcStrList* dirs = FcConfigGetFontDirs(config.get());
    while (FcChar8* d = FcStrListNext(dirs)) out.emplace_back(reinterpret_cast<const char*>(d));
    FcStrListDone(dirs);
  }
  return out.empty() ? mac_folders(home) : out;
}

std::vector<Face> list() {
  std::vector<Face> faces;
  FontConfig config;
  if (!config.get()) return faces;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* wanted =
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_FILE, FC_INDEX, nullptr);
  FcFontSet* set = FcFontList(config.get(), pattern, wanted);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    Face f;
    f.family = pattern_text(p, FC_FAMILY);
    f.path = pattern_text(p, FC_FILE);
    const std::string ext = f.path.extension().string();
    std::string lower;
    std::ranges::transform(ext, std::back_inserter(lower),
                           [](char c) { return static_cast<char>(c | 0x20); });
    if (f.family.empty() ||
        (lower != ".ttf" && lower != ".otf" && lower != ".ttc" && lower != ".otc"))
      continue;
    if (std::string style = pattern_text(p, FC_STYLE); !style.empty()) f.style = style;
    int weight = 0;
    if (FcPatternGetInteger(p, FC_WEIGHT, 0, &weight) == FcResultMatch)
      f.weight = static_cast<std::uint16_t>(FcWeightToOpenType(weight));
    int slant = 0;
    if (FcPatternGetInteger(p, FC_SLANT, 0, &slant) == FcResultMatch)
      f.italic = slant != FC_SLANT_ROMAN;
    int index = 0;
    if (FcPatternGetInteger(p, FC_INDEX, 0, &index) == FcResultMatch)
      f.index = static_cast<std::uint32_t>(index & 0xFFFF);
    f.embeddable = embeddable(f.path, f.index);
    faces.push_back(std::move(f));
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(pattern);
  // Exact family, file and face number last, so that repeats of one face sit
  // together and the one kept does not depend on fontconfig's order.
  std::ranges::sort(faces, [](const Face& a, const Face& b) {
    if (font_face_order(a, b)) return true;
    if (font_face_order(b, a)) return false;
    return std::tie(a.family, a.path, a.index) < std::tie(b.family, b.path, b.index);
  });
  drop_repeated_faces(faces);
  return faces;
}

std::optional<fs::path> caption_font(const fs::path& folder, std::string_view family,
                                     std::string_view file) {
  std::error_code ec;
  if (!folder.empty() && !file.empty() && fs::is_regular_file(folder / file, ec))
    return folder / file;
  FontConfig config;
  if (!config.get()) return std::nullopt;
  std::string request(family);
  if (std::string style = file_style(file); !style.empty()) request += ":style=" + style;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request.c_str()));
  if (!pattern) return std::nullopt;
  FcConfigSubstitute(config.get(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config.get(), pattern, &result);
  std::optional<fs::path> out;
  if (match) {
    if (std::string path = pattern_text(match, FC_FILE); !path.empty()) out = path;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return out;
}

std::vector<WalkEntry> walk_start(std::span<const fs::path> folders) {
  std::vector<WalkEntry> out;
  out.reserve(folders.size());
  for (const fs::path& f : folders) out.push_back({f, 0});
  return out;
}

void append_faces(std::vector<Face>& list, std::vector<Face> faces) {
  list.insert(list.end(), std::make_move_iterator(faces.begin()),
              std::make_move_iterator(faces.end()));
}

bool font_face_order(const Face& a, const Face& b) {
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  const std::string fa = lower(a.family), fb = lower(b.family);
  return std::tie(fa, a.weight, a.italic, a.style) < std::tie(fb, b.weight, b.italic, b.style);
}

void drop_repeated_faces(std::vector<Face>& sorted) {
  auto same = [](const Face& a, const Face& b) {
    return a.family == b.family && a.style == b.style && a.weight == b.weight &&
           a.italic == b.italic;
  };
  auto end = std::unique(sorted.begin(), sorted.end(), same);
  sorted.erase(end, sorted.end());
}

std::vector<std::uint32_t> collection_offsets(std::span<const std::uint8_t> bytes,
                                              std::pair<std::uint32_t, std::uint32_t> faces) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t k = faces.first; k < faces.second; ++k) {
    const std::size_t at = 12 + 4 * static_cast<std::size_t>(k);
    if (at + 4 > bytes.size()) continue;
    out.push_back(be32(bytes, at));
  }
  return out;
}

std::vector<std::uint16_t> utf16_units(std::span<const std::uint8_t> bytes, std::size_t unit) {
  std::vector<std::uint16_t> out;
  for (std::size_t at = 0; unit >= 2 && at + unit <= bytes.size(); at += unit)
    out.push_back(be16(bytes, at));
  return out;
}

// Only the few places that hold the flags are read: the collection header,
// the face's table directory and its OS/2 table; large font files are never
// read whole.
bool embeddable(const fs::path& file, std::uint32_t index) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::uint64_t dir = 0;
  auto head = bytes_at(in, 0, 12 + 4 * (static_cast<std::size_t>(index) + 1));
  if (head.size() >= 4 && be32(head, 0) == 0x74746366) {  // "ttcf"
    auto offsets = collection_offsets(head, {index, index + 1});
    if (offsets.empty()) return false;
    dir = offsets.front();
  }
  auto counts = bytes_at(in, dir, 12);
  if (counts.size() < 12) return false;
  const std::uint16_t tables = be16(counts, 4);
  auto directory = bytes_at(in, dir, 12 + 16 * static_cast<std::size_t>(tables));
  for (std::size_t t = 0; t < tables && 12 + 16 * t + 16 <= directory.size(); ++t) {
    const std::size_t rec = 12 + 16 * t;
    if (be32(directory, rec) != 0x4F532F32) continue;  // "OS/2"
    auto os2 = bytes_at(in, be32(directory, rec + 8), 10);
    if (os2.size() < 10) return false;
    return (be16(os2, 8) & 0x000F) != 0x0002;
  }
  return false;
}

}  // namespace vx_jobs::fonts
