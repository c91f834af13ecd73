#pragma once
// The layers document ("layers.json" in the job's user-stage folder
// "review"): the rows of items stacked over the edited main video, the main
// video's sound, track flags and solo, merged clips, transitions between
// items, the per-clip overrides of the main video (masks, volumes, places,
// styles, keyframes), the main video's own keyframes and the undo history;
// the manifest of an uploaded layer animation; the items the interface adds;
// and the checks every value passes before an edit stores it.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_animate/animate.hpp"
#include "vx_animate/keyframes.hpp"
#include "vx_color/params.hpp"
#include "vx_core/files.hpp"
#include "vx_jobs/graphic_fill.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_jobs/transform.hpp"
#include "vx_motion/layout.hpp"
#include "vx_render/masks.hpp"
#include "vx_render/transitions.hpp"

namespace vx_media::sidecar {
class Sidecar;
class CancelToken;
}  // namespace vx_media::sidecar

namespace vx_jobs::layers {

enum class Kind : std::uint8_t { User, Captions, Explainer, GreenScreen };
enum class ItemKind : std::uint8_t { Video, Image, Text, Sticker, Graphic, Compound };

// Where a layer item sits on the reference canvas of 1080 by 1920 units:
// its centre, drawn size, rotation and opacity, and for an item that fills
// the frame the focus point it is cropped around (two fractions, horizontal
// then vertical; 0.5 centres it).
struct Transform {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double rotation_deg = 0;
  double opacity = 1;
  std::optional<std::array<double, 2>> cover;

  friend bool operator==(const Transform&, const Transform&) = default;
};

// One key of an owner's keyframes: the property under which the owner holds
// the track, and the key's time on that track.
struct KeyRef {
  std::string prop;
  std::int64_t at = 0;
  friend bool operator==(const KeyRef&, const KeyRef&) = default;
};

// A point on the frame in fractions of its width and height.
struct At {
  double x = 0;
  double y = 0;
  friend bool operator==(const At&, const At&) = default;
};

// A sound level and mute: the main video's, an item's.
struct Audio {
  double volume_db = 0;
  bool muted = false;
  friend bool operator==(const Audio&, const Audio&) = default;
};

// The media file of a video, image or sticker item, with what the renderer
// needs without probing it again. Width and height are as shown (a quarter
// turn of the file swaps them).
struct Source {
  std::filesystem::path path;
  std::uint64_t size = 0;
  double duration_s = 0;  // 0 for a still picture
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool has_audio = false;
  std::optional<std::string> matrix;  // "rgb", or the probe's matrix name
  friend bool operator==(const Source&, const Source&) = default;
};

struct Text {
  std::string content;
  std::string style;
  std::string color;
  friend bool operator==(const Text&, const Text&) = default;
};

// A motion graphic drawn from a template, with its filled slots and where
// the user put it; neither `anchor` nor `at` lets it place itself.
struct Graphic {
  std::string template_id;  // "template"
  std::map<std::string, std::string> slots;
  std::optional<std::string> accent;
  std::optional<std::string> auto_key;  // "auto": the automatic placement that added it
  bool edited = false;
  std::optional<vx_motion::layout::Anchor> anchor;
  std::optional<At> at;
  std::optional<double> scale;
  double rotation_deg = 0;
  std::vector<std::string> hand;  // slots whose text the user typed
  bool hand_len = false;
  std::optional<graphic_fill::FillInfo> fill;
  std::vector<double> items_at;  // seconds after the start at which list items come in
  friend bool operator==(const Graphic&, const Graphic&) = default;
};

// Keyframe tracks by the name of the property they animate.
using Tracks = std::map<std::string, vx_animate::keyframes::Track>;

// One thing on a row. Positions and lengths count audio samples at the edit
// plan's source rate; an anchored item starts at the output position of
// `anchor_src` plus `anchor_off`, and `at` keeps its last resolved start.
struct Item {
  std::uint64_t id = 0;
  ItemKind kind = ItemKind::Video;
  std::optional<Source> source;
  std::optional<Text> text;
  std::optional<Graphic> graphic;
  std::int64_t at = 0;
  std::optional<std::int64_t> anchor_src;
  bool linked = true;
  std::int64_t anchor_off = 0;
  std::int64_t len = 0;
  double src_in_s = 0;
  Transform transform;
  Audio audio;
  std::optional<motion::ClipZoom> zoom;
  std::optional<vx_color::Params> color;
  std::optional<vx_animate::Animation> animation;
  std::optional<vx_render::masks::Mask> mask;
  Tracks keyframes;  // key times count from the item's start
  friend bool operator==(const Item&, const Item&) = default;
};

struct Layer {
  std::uint64_t id = 0;
  Kind kind = Kind::User;
  std::string name;
  bool hidden = false;
  bool locked = false;
  bool muted = false;
  std::vector<Item> items;
  friend bool operator==(const Layer&, const Layer&) = default;
};

struct TrackFlags {
  bool hidden = false;
  bool muted = false;
  friend bool operator==(const TrackFlags&, const TrackFlags&) = default;
};

// The track that plays alone, and the flags to put back when it ends.
struct Solo {
  std::string track;
  std::string kind;  // "picture" or "sound"; other texts are kept as read
  std::map<std::string, TrackFlags> before;
  friend bool operator==(const Solo&, const Solo&) = default;
};

// A merged clip. `clips` are [start, end) source ranges of main-video clips;
// `lines` are caption lines as [first, last] pairs.
struct Compound {
  std::uint64_t id = 0;
  std::string name;
  std::vector<std::uint64_t> items;
  std::vector<std::array<std::int64_t, 2>> clips;
  std::vector<std::string> sounds;
  std::vector<std::array<std::uint32_t, 2>> lines;
  std::vector<std::uint64_t> linked;
  friend bool operator==(const Compound&, const Compound&) = default;
};

struct ItemTransition {
  std::uint64_t id = 0;
  std::uint64_t a = 0;  // the item that ends
  std::uint64_t b = 0;  // the item that starts
  vx_render::transitions::Kind kind{};
  std::uint32_t frames_a = 0;
  std::uint32_t frames_b = 0;
  std::optional<std::string> color;
  friend bool operator==(const ItemTransition&, const ItemTransition&) = default;
};

// The per-clip overrides of the main video name their clip by the source
// range of the keep they were made for; nothing orders or checks the ranges.
struct ClipCaption {
  std::string style;
  std::optional<std::string> box_color;
  std::optional<std::string> accent;
  std::optional<double> size_pct;
  std::optional<double> nudge_pct;
  std::optional<double> letter_em;
  std::optional<double> line_height;
  friend bool operator==(const ClipCaption&, const ClipCaption&) = default;
};

// What a clip overrides; nothing set overrides nothing.
struct ClipStyleSpec {
  std::optional<std::string> look;
  std::optional<std::string> accent;
  std::optional<ClipCaption> caption;
  friend bool operator==(const ClipStyleSpec&, const ClipStyleSpec&) = default;
};

struct ClipStyle {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  ClipStyleSpec style;
  friend bool operator==(const ClipStyle&, const ClipStyle&) = default;
};

struct ClipPlace {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  transform::Place place;
  friend bool operator==(const ClipPlace&, const ClipPlace&) = default;
};

struct ClipKeyframes {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  Tracks keyframes;  // key times are source positions
  friend bool operator==(const ClipKeyframes&, const ClipKeyframes&) = default;
};

struct ClipMask {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  vx_render::masks::Mask mask;
  friend bool operator==(const ClipMask&, const ClipMask&) = default;
};

struct ClipVolume {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  double volume_db = 0;
  bool muted = false;
  friend bool operator==(const ClipVolume&, const ClipVolume&) = default;
};

// A key older documents carry: read over whatever it holds and never kept.
struct Discarded {
  friend bool operator==(const Discarded&, const Discarded&) { return true; }
};

// The content of the document at one moment: one step of undo or redo.
struct Snapshot {
  Audio main;
  std::vector<Layer> layers;
  std::map<std::string, transform::Place> places;
  std::map<std::string, TrackFlags> tracks;
  std::optional<Solo> solo;
  std::vector<Compound> compounds;
  std::vector<ItemTransition> item_transitions;
  std::vector<ClipMask> clip_masks;
  std::vector<ClipVolume> clip_volumes;
  std::vector<ClipPlace> clip_places;
  std::vector<ClipStyle> clip_styles;
  Discarded caption_blocks;
  std::vector<ClipKeyframes> clip_keyframes;
  Tracks video_keyframes;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The document; a default one is the empty document.
struct Layers {
  std::uint32_t version = 1;
  Audio main;
  std::vector<Layer> layers;
  std::uint64_t next_id = 0;   // the last identifier handed out
  std::vector<Snapshot> undo;  // oldest first
  std::vector<Snapshot> redo;
  std::set<std::string> dismissed;  // `auto` keys of deleted automatic graphics
  std::map<std::string, transform::Place> places;
  std::map<std::string, TrackFlags> tracks;
  std::optional<Solo> solo;
  std::vector<Compound> compounds;
  std::optional<std::uint64_t> open;
  std::uint32_t merged_names = 0;
  std::vector<ItemTransition> item_transitions;
  std::vector<ClipMask> clip_masks;
  std::vector<ClipVolume> clip_volumes;
  std::vector<ClipPlace> clip_places;
  std::vector<ClipStyle> clip_styles;
  Discarded caption_blocks;
  std::vector<ClipKeyframes> clip_keyframes;
  Tracks video_keyframes;
  friend bool operator==(const Layers&, const Layers&) = default;
};

// How an uploaded layer animation plays its frames.
struct State {
  double at_s = 0;
  std::uint32_t index = 0;
  friend bool operator==(const State&, const State&) = default;
};
struct Manifest {
  double fps = 0;
  std::optional<std::uint32_t> frames;
  std::uint32_t in_frames = 0;
  std::uint32_t out_frames = 0;
  std::optional<std::uint32_t> hold;
  std::optional<std::uint32_t> out_start;
  std::vector<State> states;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

// An item the interface adds, before the edit fills it in.
struct NewGraphic {
  std::string template_id;  // "template"
  std::map<std::string, std::string> slots;
  std::optional<std::string> accent;
  bool fill = false;  // fill the slots from what is said where the item lands
  friend bool operator==(const NewGraphic&, const NewGraphic&) = default;
};
struct NewItem {
  ItemKind kind = ItemKind::Video;
  std::optional<std::filesystem::path> path;
  std::optional<Text> text;
  std::optional<NewGraphic> graphic;
  std::optional<std::int64_t> len;
  std::optional<Transform> transform;
  std::optional<double> src_in_s;
  // Not read: the probed file, filled in by the application before the edit.
  std::optional<Source> source;
  friend bool operator==(const NewItem&, const NewItem&) = default;
};

// ---------------------------------------------------------------------------
// The stored document

inline constexpr std::size_t kUndoLimit = 200;

std::filesystem::path layers_path(const std::filesystem::path& review_dir);
// The job's document; a missing or unreadable file gives the empty document,
// a damaged one is set aside first so that the next save cannot lose it.
Layers load(const std::filesystem::path& review_dir);
// Writes the document pretty and atomically, making "review" when missing.
// A document that cannot be written as readable JSON (a path that is not
// UTF-8, a number that is not finite) is refused and the file kept.
std::expected<void, vx_core::files::FileError> save(const std::filesystem::path& review_dir,
                                                    const Layers& doc);

Snapshot snapshot(const Layers& doc);
// Puts a snapshot's content in place; the bookkeeping stays.
void restore(Layers& doc, Snapshot content);
// Stores an edited document over `doc`: the content before goes onto undo
// (the oldest dropped past the limit) and redo empties. An edited document
// that could not be saved readably is refused and `doc` stays as it was: a
// number that is not finite (written as null, the whole file would be set
// aside on the next load), a source path that is not UTF-8 ("path contains
// invalid UTF-8 characters": no save would succeed again).
std::expected<void, std::string> commit(Layers& doc, Layers edited);
std::expected<void, std::string> undo(Layers& doc);  // "nothing to undo"
std::expected<void, std::string> redo(Layers& doc);  // "nothing to redo"

// A new identifier, stored back as the last one handed out.
std::uint64_t take_id(Layers& doc);
// "Merged {n}" with the counter taken one further.
std::string next_merged_name(Layers& doc);

// A track's flags by its name: a "layer:{id}" row's own flags (none for a
// row that is gone), the "tracks" entry otherwise, and for "main" the mute
// of the document's main sound.
TrackFlags track_flags(const Layers& doc, std::string_view track);

// What a merge selection is already part of: the selected main-video clips
// by their keep ranges, sound keys and caption line pairs. The message of
// the first thing found merged (clips, then sounds, then lines), or of a
// caption line pair given last line first; none when all are free.
std::optional<std::string> already_merged(const Layers& doc,
                                          std::span<const std::array<std::int64_t, 2>> clips,
                                          std::span<const std::string> sounds,
                                          std::span<const std::array<std::uint32_t, 2>> lines);

// ---------------------------------------------------------------------------
// Checks before an edit stores a value

// Refused with "not a place on the canvas" unless every number is finite
// and the size positive; x and y are brought to -1920..3840, opacity to 0..1.
std::expected<Transform, std::string> checked(const Transform& t);
// Refused with "not a place on the frame" unless both are finite; each is
// brought to 0..1.
std::expected<At, std::string> checked(const At& at);
// The transform that fills the canvas with a W by H picture around the
// focus point (cx, cy).
Transform full_frame(double width, double height, double cx, double cy);

// Where a keyframe track is stored, which decides the names it takes.
enum class KeyOwner : std::uint8_t { Item, Clip, Video };
// The value a key of `name` is stored with, brought into the name's range;
// "{name}: not a number" for a value that is not finite, "{name} can't be
// keyframed" (on an item or clip) or "{name} isn't one of the whole video's
// keyframes" for a name the owner does not take.
std::expected<double, std::string> checked_key(KeyOwner owner, std::string_view name, double value);

// ---------------------------------------------------------------------------
// Items the interface adds

// The part an added item must carry for its kind: "that item needs its
// file" (video, image, sticker), "text needs something to say" (no words
// once white space is trimmed), "a graphic needs its template"; none when
// it is there.
std::optional<std::string> missing_part(const NewItem& item);
// Its length in samples at `rate`: its own, else the probed media's length,
// else `graphic_s` seconds for a graphic and 3 s for anything else; never
// under a tenth of a second.
std::int64_t new_item_len(const NewItem& item, std::uint32_t rate, double graphic_s);
// Its place: its own transform once `checked`, else centred on the canvas,
// a graphic covering it, a picture of known size fitted inside it keeping
// its shape, anything else in a box of 864 by 192.
std::expected<Transform, std::string> new_item_transform(const NewItem& item);

// ---------------------------------------------------------------------------
// Layer animations

// The folder of one uploaded animation: "layer_anim/{name}" in "review".
std::filesystem::path anim_dir(const std::filesystem::path& review_dir, std::string_view name);
// "manifest.json" of an animation's folder; none when it is missing,
// unreadable or damaged.
std::optional<Manifest> load_manifest(const std::filesystem::path& anim_folder);
// Writes the manifest beside the frames (pretty, every key).
std::expected<void, vx_core::files::FileError> save_manifest(
    const std::filesystem::path& anim_folder, const Manifest& manifest);
// Whether the manifest fits the frames uploaded; the message when not.
std::optional<std::string> check(const Manifest& manifest, std::uint32_t uploaded);

// ---------------------------------------------------------------------------
// Media files

// The source record of a file the user adds. The file is checked by the
// media runner's rules before anything opens it, then its size taken from
// the file system and the rest from the probe.
std::expected<Source, std::string> probe_source(const vx_media::sidecar::Sidecar& tools,
                                                const std::filesystem::path& path,
                                                const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::layers
