#pragma once
// Fonts: the font faces installed on the machine, found through fontconfig,
// the stand-in for a caption font file the program does not ship, and the
// small readers of font data the listing uses.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx_jobs::fonts {

struct Face {
  std::string family;
  std::string style = "Regular";  // when the font names none
  std::uint16_t weight = 400;     // OS/2 weight class
  bool italic = false;
  std::filesystem::path path;
  std::uint32_t index = 0;  // face number inside a collection file
  bool embeddable = false;  // the licence flags allow embedding
  friend bool operator==(const Face&, const Face&) = default;
};

// Where fonts are looked for when fontconfig names no folder.
std::vector<std::filesystem::path> mac_folders(const std::filesystem::path& home);
// The folders fontconfig reads fonts from, or `mac_folders` when it names
// none.
std::vector<std::filesystem::path> font_folders(const std::filesystem::path& home);

// The installed faces in `font_face_order`, repeats dropped.
std::vector<Face> list();

// Family without regard to case ("arial" before "Arial Black"), then lighter
// before heavier, upright before italic, then the style name.
bool font_face_order(const Face& a, const Face& b);

// The file to draw a caption font with: `file` in `folder` when it is there,
// else the face fontconfig matches best for the family and the file's style
// ("Montserrat-Bold.ttf": Montserrat, bold), else none.
std::optional<std::filesystem::path> caption_font(const std::filesystem::path& folder,
                                                  std::string_view family, std::string_view file);

// ---------------------------------------------------------------------------
// Listing steps

struct WalkEntry {
  std::filesystem::path folder;
  std::uint32_t depth = 0;  // below the listed folder
  friend bool operator==(const WalkEntry&, const WalkEntry&) = default;
};
inline constexpr std::uint32_t kWalkDepth = 4;
std::vector<WalkEntry> walk_start(std::span<const std::filesystem::path> folders);
void append_faces(std::vector<Face>& list, std::vector<Face> faces);
// Drops each face equal in family, style, weight and italic to the last face
// kept before it.
void drop_repeated_faces(std::vector<Face>& sorted);
// The offset of each face's table directory in a collection file, for the
// face numbers [first, end); faces whose entry lies past the end of the file
// are left out.
std::vector<std::uint32_t> collection_offsets(std::span<const std::uint8_t> bytes,
                                              std::pair<std::uint32_t, std::uint32_t> faces);
// Big-endian 16-bit units, one per `unit` bytes; a short last piece is left.
std::vector<std::uint16_t> utf16_units(std::span<const std::uint8_t> bytes, std::size_t unit);
// Whether the licence flags in the OS/2 table of face `index` of a font file
// allow embedding: not when the face has no OS/2 table or its flags say
// "restricted licence".
bool embeddable(const std::filesystem::path& file, std::uint32_t index);

}  // namespace vx_jobs::fonts
