#pragma once
// The user's logo library, shared by every video: the folder "logos" beside
// the job database, its index "library.json" and the imported pictures in
// "items". The interface changes it through one operation, tagged "op".

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vx_motion/logo_motion.hpp"

namespace vx_jobs::logos {

// How a logo is drawn on.
enum class Animation : std::uint8_t { Written, Outline, Wipe };
// In its own colours or white.
enum class Colour : std::uint8_t { Full, White };

struct Folder {
  std::string id;
  std::string name;
  friend bool operator==(const Folder&, const Folder&) = default;
};

struct Logo {
  std::string id;  // the derived pictures are named after it
  std::string name;
  std::vector<std::string> aliases;
  std::string source_name;  // the file the user imported
  std::string file;         // the stored copy inside "items"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<std::string> color;  // the brand colour, "#rrggbb"
  bool cleaned = false;
  std::optional<std::string> plate;  // preparation took an icon background away
  std::uint32_t prep = 0;            // version of the preparation that made the pictures
  std::uint64_t pieces = 0;          // separate pieces for piece-by-piece animation
  bool traced = false;
  bool written = false;
  bool outlined = false;
  Animation animation = Animation::Wipe;
  bool keep_plate = false;
  bool white_box = false;  // the white version would be a solid box
  Colour colour = Colour::Full;
  bool dark = false;
  std::optional<vx_motion::logo_motion::LogoMotion> motion;
  std::string motion_text;
  std::optional<std::string> folder;  // none outside any folder
  std::int64_t added = 0;             // seconds since 1970, 0 before it
  std::uint64_t bytes = 0;
  friend bool operator==(const Logo&, const Logo&) = default;
};

// Logos prepared by this version or an older one are prepared again when the
// library is refreshed.
inline constexpr std::uint32_t kStalePrep = 5;
inline bool needs_preparing(const Logo& logo) {
  return logo.prep <= kStalePrep;
}

// What a logo can be drawn with: writing needs traced strokes, an outline
// needs the outline picture, and neither works over a kept plate or where
// the white version would be a solid box; a wipe always works.
bool can_write(const Logo& logo);
bool can_outline(const Logo& logo);
// Whether an entrance motion suits the logo: "write" as writing, "outline"
// as an outline, every other entrance always.
bool suits(const Logo& logo, vx_motion::logo_motion::Entrance entrance);

struct Library {
  std::vector<Folder> folders;
  std::vector<Logo> logos;
  std::optional<std::string> default_logo;  // the id of the logo a video uses by default
  std::uint64_t next_folder = 0;            // behind new folder ids
  friend bool operator==(const Library&, const Library&) = default;
};

// The library operations the interface sends.
struct CreateFolder {
  std::string name;
  friend bool operator==(const CreateFolder&, const CreateFolder&) = default;
};
struct RenameFolder {
  std::string id;
  std::string name;
  friend bool operator==(const RenameFolder&, const RenameFolder&) = default;
};
struct DeleteFolder {
  std::string id;
  std::string items;  // "delete" deletes the folder's logos; anything else unfiles them
  friend bool operator==(const DeleteFolder&, const DeleteFolder&) = default;
};
struct File {
  std::vector<std::string> ids;
  std::optional<std::string> folder;  // none takes the logos out of their folder
  friend bool operator==(const File&, const File&) = default;
};
struct Rename {
  std::string id;
  std::string name;
  friend bool operator==(const Rename&, const Rename&) = default;
};
struct SetAliases {
  std::string id;
  std::vector<std::string> aliases;
  friend bool operator==(const SetAliases&, const SetAliases&) = default;
};
struct SetDefault {
  std::string id;
  friend bool operator==(const SetDefault&, const SetDefault&) = default;
};
struct SetColor {
  std::string id;
  std::optional<std::string> color;  // none clears the brand colour
  friend bool operator==(const SetColor&, const SetColor&) = default;
};
struct SetPieces {
  std::string id;
  bool on = false;
  friend bool operator==(const SetPieces&, const SetPieces&) = default;
};
struct SetAnimation {
  std::string id;
  std::optional<Animation> animation;
  std::optional<bool> written;  // the older form, used when `animation` is none
  friend bool operator==(const SetAnimation&, const SetAnimation&) = default;
};
struct SetMotion {
  std::string id;
  std::optional<vx_motion::logo_motion::LogoMotion> motion;  // none clears it
  std::string text;
  friend bool operator==(const SetMotion&, const SetMotion&) = default;
};
struct SetColour {
  std::string id;
  Colour colour = Colour::Full;
  friend bool operator==(const SetColour&, const SetColour&) = default;
};
struct SetKeepPlate {
  std::string id;
  bool on = false;
  friend bool operator==(const SetKeepPlate&, const SetKeepPlate&) = default;
};
struct Remove {
  std::vector<std::string> ids;
  friend bool operator==(const Remove&, const Remove&) = default;
};
struct Move {
  std::string id;
  std::uint64_t to = 0;  // position once the logo is taken out; past the end: last
  friend bool operator==(const Move&, const Move&) = default;
};
using Op = std::variant<CreateFolder, RenameFolder, DeleteFolder, File, Rename, SetAliases,
                        SetDefault, SetColor, SetPieces, SetAnimation, SetMotion, SetColour,
                        SetKeepPlate, Remove, Move>;

// "logos" beside `near` (the job database).
std::filesystem::path library_folder(const std::filesystem::path& near);

// "library.json" of the library folder. A missing or unreadable file is the
// empty library; a damaged one is set aside first, so that the next save
// cannot replace the logos it still lists.
Library load(const std::filesystem::path& folder);
// Writes "library.json", making the folder when missing: "the logos folder:
// {error}" or "saving the logos: {error}".
std::expected<void, std::string> save(const std::filesystem::path& folder, const Library& library);

}  // namespace vx_jobs::logos
