#pragma once
// CapCut drafts: checking that a CapCut 8 we can write for is installed and
// closed, the ids, times and colours every part of a draft shares, and the
// frame of the draft document with its canvas passes.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/rational.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"

namespace vx_jobs::captions {
struct CaptionStyle;
}

namespace vx_jobs::capcut {

using vx_core::json::Value;

// The draft format CapCut 8 reads and writes.
inline constexpr std::int64_t kDraftFormat = 360000;

// -- Ids, times and colours

// A version-4-shaped id from the seed and n: BLAKE3 of "{seed}:{n}".
std::string next_id(std::string_view seed, std::uint64_t n);

// The id source of one draft: every object of the draft draws from it in turn.
class DraftIds {
 public:
  DraftIds(const vx_core::schema::media::MediaInfo& media, std::string_view folder_name,
           const vx_core::schema::plan::EditPlan& plan);
  std::string next();
  const std::string& seed() const { return seed_; }

 private:
  std::string seed_;
  std::uint64_t counter_ = 0;
};

// (position − origin) × time base in microseconds, rounded down; 0 when it
// does not fit.
std::int64_t pts_to_us(std::int64_t position, std::int64_t origin, vx_core::rational::Rational tb);

// "#RRGGBB" as CapCut's [r, g, b] of floats from 0 to 1.
Value hex_rgb(std::string_view color);

// The style's CapCut font id and the font file inside CapCut's container.
std::optional<std::pair<std::string, std::string>> container_font_path(
    const captions::CaptionStyle& style);

// -- Detection

struct DraftTemplate {
  Value platform;
  std::int64_t version = kDraftFormat;
  std::string new_version;
};

struct Detected {
  std::string version;
  std::filesystem::path drafts_root;
  std::optional<DraftTemplate> template_;
};

// The system programs detection asks; tests hand in stand-ins.
struct Probes {
  std::filesystem::path plutil = "/usr/bin/plutil";
  std::filesystem::path pgrep = "/usr/bin/pgrep";
};

std::optional<std::string> installed_version(const std::filesystem::path& app,
                                             const Probes& probes = {});
bool capcut_running(const Probes& probes = {});
std::filesystem::path default_drafts_root();

// The first problem as a sentence for the user, or what the draft writer needs.
std::expected<Detected, std::string> detect(const std::filesystem::path& app,
                                            const std::filesystem::path& drafts_root,
                                            const Probes& probes = {});

// -- The draft document

// The platform object for new documents when no recent draft lends one.
Value default_platform(std::string_view app_version);
// The template detection found, or the default one.
DraftTemplate template_or_default(const Detected& detected);

struct DocumentInput {
  std::string id;
  std::int64_t version = kDraftFormat;
  std::string new_version;
  std::int64_t duration_us = 0;
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  vx_core::json::Array main_segments;
  vx_core::json::Object materials;  // list name → array; missing lists are created empty
  Value platform;
};

// The 55 material lists, each empty.
vx_core::json::Object empty_materials();

Value draft_document(DocumentInput input);

struct Crop {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t x_permille = 500;
  std::uint32_t y_permille = 500;
};

// Fills a social-format canvas with the picture, placed at the crop position.
void crop_canvas(Value& document, std::uint32_t source_width, std::uint32_t source_height,
                 const Crop& crop);
// Turns a canvas that is not 9:16 into 1080 × 1920 for the corner layout;
// false when the source already is 9:16.
bool corner_canvas(Value& document, std::uint32_t source_width, std::uint32_t source_height,
                   std::uint32_t crop_x_permille);

// -- Materials and segments

// A video material of the "videos" list.
Value video_material(std::string_view id, const std::filesystem::path& path, std::uint32_t width,
                     std::uint32_t height, std::int64_t duration_us, bool has_audio);

// The six companion materials of a video segment, without ids, with their lists.
std::vector<std::pair<std::string, Value>> segment_companions();
// The speed and placeholder companions every video and audio segment gets.
Value speed_companion();
Value placeholder_companion();
// Gives the companions their ids, appends them to their lists in the
// document's materials and returns the ids in order.
std::vector<std::string> add_companions(vx_core::json::Object& materials, DraftIds& ids);

Value segment_record(std::string_view id, std::string_view material_id, std::int64_t source_start,
                     std::int64_t duration, std::int64_t target_start,
                     const std::vector<std::string>& refs);

using KeyPoints = std::vector<std::pair<std::int64_t, double>>;  // (time offset µs, value)

Value keyframe_point(DraftIds& ids, std::int64_t time_offset, double value);
Value common_keyframe_entry(DraftIds& ids, std::string_view property_type, const KeyPoints& points);
// Position x, position y, uniform scale and a still rotation, in that order.
Value common_keyframes(DraftIds& ids, const KeyPoints& scale, const KeyPoints& x,
                       const KeyPoints& y);

// A zoom cut inside a keep: the keep's index and a position in video time-base units.
struct SplitPoint {
  std::size_t keep = 0;
  std::int64_t pts = 0;
};

// One recording of a merged job as the main track plays it: where it starts
// in the merged video (microseconds) and its own video material.
struct ClipMaterial {
  std::int64_t start_us = 0;
  std::string material_id;
};

struct MainTrackInput {
  const vx_core::schema::plan::EditPlan* plan = nullptr;
  std::int64_t start_pts = 0;  // of the source's video stream
  vx_core::rational::Rational time_base;
  std::string material_id;         // the source's video material
  std::vector<SplitPoint> splits;  // zoom cuts, in their order
  std::vector<float> volumes;      // per keep, where given
  // A merged job's recordings, in order: each piece of a keep plays from the
  // recording that holds it instead of the merged video.
  std::vector<ClipMaterial> clips;
};

struct MainTrack {
  vx_core::json::Array segments;
  std::vector<std::size_t> keep_of_segment;
  std::int64_t duration_us = 0;
  std::size_t clips = 0;
};

// Lays the keeps end to end on the main track, with the plan's gaps between
// them; companions go into `materials`.
MainTrack main_track(const MainTrackInput& input, vx_core::json::Object& materials, DraftIds& ids);

// -- Main clip placement

// Where the user put the main clip of a keep: its centre as shares of the
// canvas (y from the top), a scale factor and a rotation in degrees.
struct ClipPlace {
  double x = 0.5;
  double y = 0.5;
  double scale = 1.0;
  double rotation = 0.0;
};

// Moves, scales and turns every main segment whose keep has a place, zoom
// keyframes included.
void apply_places(Value& document, const std::vector<std::size_t>& keep_of_segment,
                  const std::vector<std::optional<ClipPlace>>& places, DraftIds& ids);

// -- Keyframes, timeline times and the drafts folder

// The keyframe objects of the pairs, each with the next draft id.
vx_core::json::Array keyframe_list(const KeyPoints& points, DraftIds& ids);
// (time, first value) per keyframe object; what is not a number reads as 0.
KeyPoints read_keyframes(const Value& keyframes);

// A key with three values at a position of the sample clock.
struct ClockKey {
  std::int64_t position = 0;
  std::array<double, 3> values{};
};
// The keys with their positions turned into timeline microseconds:
// base + clamp(position in µs − start, 0, length).
std::vector<ClockKey> keys_on_timeline(const std::vector<ClockKey>& keys, std::uint32_t rate,
                                       std::int64_t start, std::int64_t length, std::int64_t base);
// Seconds on the timeline the same way, the seconds rounded to whole µs.
std::vector<std::int64_t> seconds_on_timeline(const std::vector<double>& seconds,
                                              std::int64_t start, std::int64_t length,
                                              std::int64_t base);

// A layer item's transform at one instant: its centre in picture pixels
// (y down), its shown size, turn in degrees and opacity.
struct ItemKey {
  std::int64_t time = 0;
  double x = 0, y = 0, scale_x = 1, scale_y = 1, rotation = 0, opacity = 1;
};
// The same in CapCut's clip terms: scale relative to CapCut's own fit of the
// material, position in half-canvas units with y up.
struct CapcutKey {
  std::int64_t time = 0;
  double scale_x = 1, scale_y = 1, x = 0, y = 0, rotation = 0, alpha = 1;
};
struct Size2 {
  double w = 1, h = 1;
};
// `scale` and (`cx`, `cy`) place the picture's frame on the canvas.
std::vector<CapcutKey> transform_keys(const std::vector<ItemKey>& keys, double scale, double cx,
                                      double cy, Size2 picture, Size2 material, Size2 canvas,
                                      std::int64_t base, std::int64_t length);

// A main-clip zoom key: zoom factor and offsets in half-canvas units.
struct ZoomKey {
  std::int64_t time = 0;
  double z = 1, dx = 0, dy = 0;
};
struct PlacedKey {
  std::int64_t time = 0;
  double scale = 1, x = 0, y = 0, rotation = 0;
};
// The zoom keys of a main clip the user moved, scaled and turned.
std::vector<PlacedKey> zoom_keys(const std::vector<ZoomKey>& keys, const ClipPlace& place,
                                 Size2 canvas);

// (time, one value) pairs of keys.
KeyPoints key_component(const std::vector<CapcutKey>& keys, std::size_t component);

// The curve's y at each value: linear between points, held outside them.
std::vector<double> curve_at(const std::vector<double>& values,
                             const std::vector<std::pair<double, double>>& curve);

struct Marker {
  std::string source;
  std::int64_t position = 0;
};
// The timeline µs of the source's markers strictly inside (lo, hi).
std::vector<std::int64_t> marker_times(const std::vector<Marker>& markers, std::string_view source,
                                       std::int64_t start, vx_core::rational::Rational ratio,
                                       std::int64_t lo, std::int64_t hi);
// The µs starts of the parts after the first strictly inside (lo, hi).
std::vector<std::int64_t> part_starts(const std::vector<std::int64_t>& part_samples,
                                      vx_core::rational::Rational clock, std::int64_t lo,
                                      std::int64_t hi);

// The text "draft_name" of each entry of "all_draft_store".
std::vector<std::string> draft_names(const Value& draft_list);

struct DraftInfo {
  std::filesystem::file_time_type modified;
  std::filesystem::path path;
};
// Each draft's "draft_info.json" with its modification time, in listing
// order; unreadable entries are skipped. An error when the folder cannot be
// listed.
std::expected<std::vector<DraftInfo>, std::string> draft_infos(
    const std::filesystem::path& drafts_root);

// Cuts the list to n or fills it up to n with the value.
void fill_list(std::vector<std::int64_t>& list, std::size_t n, std::int64_t fill);

// -- Overlay tracks

// The explainer slides: one movie over a span of the output, and how much
// the speaker shrinks under it (seconds, amount from 0).
struct Slides {
  std::filesystem::path movie;
  std::vector<std::pair<double, double>> shrink;
  std::int64_t first_frame = 0;
  std::int64_t last_frame = 0;  // included
  double shown_from = 0;
  double shown_to = 0;
  std::uint32_t fps = 30;
};

// The shrink amount at `seconds` on the curve.
double shrink_at(const std::vector<std::pair<double, double>>& curve, double seconds);

struct CornerItem {
  std::filesystem::path path;
  std::int64_t source_start = 0;
  std::int64_t start = 0;
  std::int64_t duration = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool copy = false;
  bool still = false;
};

// The speaker cut out over B-roll.
struct Corner {
  std::filesystem::path cutout;
  std::vector<CornerItem> items;
  std::uint32_t crop_x_permille = 500;
};

// One placement of a placed overlay, in frame pixels.
struct OverlayKey {
  std::int64_t time = 0;
  double cx = 0, cy = 0, w = 0, h = 0, rotation = 0, opacity = 1;
};

// One layer item of the export as its own track of the draft.
struct Overlay {
  std::filesystem::path path;
  std::string label;
  std::string file_name;
  std::optional<std::vector<OverlayKey>> keys;  // none: unplaced
  std::int64_t start = 0;
  std::int64_t duration = 0;
  std::int64_t source_start = 0;
  double frame_width = 0;
  double frame_height = 0;
  bool still = false;
  std::int64_t length = 0;  // unplaced only
  std::uint64_t render_index = 0;
  double scale = 1.0;
  double x = 0.0;
  double y = 0.0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The "Slides" track after the main one; with `shrink_main` the speaker
// shrinks under it here (otherwise the zoom keys carry the shrink).
void slides_track(Value& document, const Slides& slides, const std::filesystem::path& movie,
                  DraftIds& ids, bool shrink_main);
// The "B-roll" and "Speaker cut-out" tracks after the main one, with the
// canvas turned 9:16 first when the source is not.
void corner_tracks(Value& document, const Corner& corner, const std::filesystem::path& cutout,
                   const std::vector<std::filesystem::path>& item_paths, std::uint32_t source_width,
                   std::uint32_t source_height, DraftIds& ids);
// One track per overlay at the end, each file copied into `resources`.
std::expected<void, std::string> overlay_tracks(Value& document,
                                                const std::vector<Overlay>& overlays,
                                                const std::filesystem::path& resources,
                                                DraftIds& ids);

// -- Zoom keys of the main track

// One zoom punch as the CapCut writer reads it: its ticks, focus point
// (shares of the picture, y down), strength and keys (tick, level, ramp
// flag, linear flag).
struct ZoomPunch {
  std::int64_t start = 0;
  std::int64_t end = 0;
  double fx = 0.5;
  double fy = 0.5;
  double amount = 1.0;
  struct Key {
    std::int64_t at = 0;
    double level = 0;
    bool ramp = false;
    bool linear = false;
  };
  std::vector<Key> keys;
  // The factor at tick t, each key taking hold `shift` ticks early.
  double z_at(std::int64_t t, std::int64_t shift) const;
};

// The ticks a zoom motion needs between a and b (both included).
std::vector<std::int64_t> zoom_key_times(const std::vector<ZoomPunch>& zooms, std::int64_t a,
                                         std::int64_t b, std::uint32_t rate);

struct ZoomData {
  std::vector<ZoomPunch> zooms;
  std::vector<SplitPoint> splits;
  std::uint32_t rate = 48000;  // ticks per second of the zooms
};

// The main clip's motion state at one tick: its zoom and its offsets in
// half-canvas units (y up).
struct ZoomSample {
  std::int64_t position = 0;
  double zoom = 1, x = 0, y = 0;
};

// The state at each position of a main segment, each position held to
// [lo, hi] to sample but kept as given: the zoom punch covering it (each
// taking hold `shift` ticks early) and the speaker shrink of the curve at
// its time, when there is one.
std::vector<ZoomSample> zoom_samples(const std::vector<std::int64_t>& positions, std::int64_t lo,
                                     std::int64_t hi, const ZoomData& zoom, std::int64_t shift,
                                     const std::vector<std::pair<double, double>>* shrink);

// (position, value of the sample) pairs.
KeyPoints key_values(const std::vector<ZoomSample>& samples, double (*value)(const ZoomSample&));

// Clip values and keyframes of the main segments from the zooms and the
// speaker shrink under slides.
void apply_zoom_keys(Value& document, const ZoomData& zoom,
                     const std::vector<std::pair<double, double>>* shrink, DraftIds& ids);

// -- Caption text

// One caption as the export hands it over; times in ticks of the input's rate.
struct CaptionEntry {
  std::optional<std::pair<std::int64_t, std::int64_t>> display;
  std::string text;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::size_t keep = 0;
  std::int64_t keep_offset = 0;  // output position of `start` from the keep's start
};

// The phrase layout of a highlight style, in canvas pixels (y down).
struct HighlightLayout {
  struct Word {
    std::string text;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::size_t keep = 0;
    std::int64_t keep_offset = 0;
  };
  struct WordRef {
    std::size_t word = 0;
    double x = 0;
    double width = 0;
  };
  struct Line {
    std::vector<WordRef> words;
    double baseline = 0;
  };
  struct Block {
    std::vector<Line> lines;
    std::size_t first_word = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    double em = 0;
  };
  std::vector<Word> words;
  std::vector<Block> blocks;
  std::optional<std::string> box_color;
  double canvas_width = 1080;
  double canvas_height = 1920;
};

struct CaptionInput {
  std::vector<CaptionEntry> captions;
  const captions::CaptionStyle* style = nullptr;
  std::optional<HighlightLayout> highlight;
  std::uint32_t rate = 48000;  // positive
};

// What a highlight line and a word box differ in.
struct TextLook {
  std::string color;
  double alpha = 1.0;
  bool shadow = true;
};

// The caption segment and text material CapCut saves, which every caption
// starts from: {"_comment", "segment", "material"}.
const Value& caption_template();

// One segment per shown caption; their text and animation materials go
// into `materials`.
vx_core::json::Array caption_segments(const CaptionInput& input,
                                      const std::vector<std::int64_t>& keep_start,
                                      std::int64_t duration_us, vx_core::json::Object& materials,
                                      DraftIds& ids);

struct HighlightSegments {
  vx_core::json::Array lines;
  vx_core::json::Array boxes;
};
HighlightSegments highlight_segments(const captions::CaptionStyle& style, std::uint32_t rate,
                                     const HighlightLayout& layout,
                                     const std::vector<std::int64_t>& keep_start,
                                     std::int64_t duration_us, vx_core::json::Object& materials,
                                     DraftIds& ids);

struct TextPlace {
  std::int64_t start = 0;
  std::int64_t duration = 0;
  double x = 0;
  double y = 0;
  double font_size = 15;
  double scale = 1;
  std::uint64_t render_index = 14000;
};
Value text_segment(const captions::CaptionStyle& style, std::string_view text,
                   const TextPlace& place, const TextLook& look,
                   const std::optional<std::string>& background, vx_core::json::Object& materials,
                   DraftIds& ids);
// The style's letter spacing and line height on a text material.
void text_spacing(Value& material, const captions::CaptionStyle& style);

// The segments of both lists in one list ordered by their timeline start,
// equal starts keeping their order.
vx_core::json::Array sorted_segments(vx_core::json::Array first, vx_core::json::Array second);

// -- Sound tracks

// One sound clip of the draft's timeline, in microseconds.
struct Sound {
  std::filesystem::path path;
  std::int64_t start = 0;
  std::int64_t duration = 0;
  double volume = 1.0;  // linear
};

// Copies every distinct sound file into `folder`, makes its audio material
// and lays the clips on as few "Sound effects" tracks as never overlap;
// a failure is the message for the user.
std::expected<void, std::string> apply_sounds(Value& draft, const std::vector<Sound>& sounds,
                                              const std::filesystem::path& folder, DraftIds& ids);

// -- Writing and registering a draft

// The recordings a merged job was made of: each with its media, its file,
// its display name and its start in the merged video (in `time_base`).
struct CompoundClip {
  vx_core::schema::media::MediaInfo media;
  std::filesystem::path path;
  std::string name;
  std::int64_t start = 0;
};
struct Compound {
  std::vector<CompoundClip> clips;
  vx_core::rational::Rational time_base;
};

struct DraftInput {
  const Detected* detected = nullptr;
  const vx_core::schema::plan::EditPlan* plan = nullptr;
  const vx_core::schema::media::MediaInfo* media = nullptr;
  std::string name;
  std::optional<std::filesystem::path> cover;
  std::optional<CaptionInput> captions;
  std::optional<Slides> slides;
  std::vector<Sound> sounds;
  std::optional<ZoomData> zoom;
  std::optional<Corner> corner;
  std::optional<Crop> crop;  // the social frame, when set
  std::vector<Overlay> overlays;
  bool captions_picture = false;
  std::vector<float> volumes;  // per keep
  std::vector<std::optional<ClipPlace>> places;
  std::optional<std::int64_t> now_us;  // the system clock when unset
  // A merged job's recordings: the draft plays them instead of the merged
  // video, which is then never copied.
  std::optional<Compound> compound;
};

struct WrittenDraft {
  std::string name;
  std::filesystem::path path;
  std::uint64_t clips = 0;
  std::uint64_t duration_us = 0;
  bool copied = false;
};

// Writes the draft into CapCut's drafts folder and enters it in CapCut's
// draft list; on failure nothing of the draft stays behind.
std::expected<WrittenDraft, std::string> write_draft_full(const DraftInput& input);

// Hides the caption text tracks under the names that say they only
// approximate the captions picture.
void mark_editable_captions(Value& document);

// Compact, sorted keys, through "{name}.json.vantrel-tmp" and a rename.
std::expected<void, std::string> write_json_atomic(const std::filesystem::path& target,
                                                   const Value& value);

struct ExpectedDraft {
  std::uint64_t clips = 0;
  std::uint64_t duration_us = 0;
  std::uint64_t text_segments = 0;
};
// Writes both documents and the cover, then reads the draft back and checks it.
std::expected<void, std::string> write_draft_files(
    const std::filesystem::path& folder, const Value& document, const Value& meta,
    const std::optional<std::filesystem::path>& cover, const ExpectedDraft& expected);

struct DraftFacts {
  std::string draft_id;
  std::string name;
  std::filesystem::path folder;
  std::filesystem::path drafts_root;
  std::filesystem::path media_path;
  std::int64_t media_duration_us = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t duration_us = 0;
  std::int64_t now_us = 0;
};
Value draft_meta_info(const DraftFacts& facts);
Value draft_store_entry(const DraftFacts& facts);

// Copies the speaker cut-out and the flagged B-roll into `folder`; the
// cut-out's copy and each item's path in the draft.
std::expected<std::pair<std::filesystem::path, std::vector<std::filesystem::path>>, std::string>
copy_corner_media(const std::filesystem::path& folder, const Corner& corner);

}  // namespace vx_jobs::capcut
