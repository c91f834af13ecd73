#pragma once
// The zooms of an export: each zoom fitted to the speaker's face inside the
// part of the picture the output shows, then handed to the renderer as an
// ffmpeg expression of the zoom over time with one value per picture frame,
// or to editor timelines as kept pieces split at every zoom jump with zoom
// keyframes per piece.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_layers/motion_pieces.hpp"
#include "vx_render/zoom.hpp"

namespace vx_jobs::motion {

// The part of the source picture the output shows, in fractions: the
// renderer's own region.
using FrameRect = vx_render::video::Region;

// How far a zoom may go and the point of the picture that stays put.
struct Framing {
  double x = 0.5;
  double y = 0.5;
  double zoom = 1;
  bool limited = false;  // the face made the zoom smaller than asked
};

// Keeps a generous head box inside the zoomed view and zooms into the
// median face centre; with `caption` the head stays above the band that
// starts `caption_top` of the frame's height down.
Framing framing_in(std::span<const FaceBox> faces, const FrameRect& frame, bool caption, double z,
                   double caption_top);
// Zooms towards the eye line keeping a tighter, outlier-proof face box.
Framing framing_face(std::span<const FaceBox> faces, const FrameRect& frame, bool caption, double z,
                     double caption_top);

// The aspect of an output frame and where it is cut from the source.
struct SocialTarget {
  std::optional<std::uint16_t> crop_y_permille;  // none: centred
  std::uint32_t num = 9;
  std::uint32_t den = 16;
};
// The part of a `width` × `height` source a narrower or wider output shows;
// the caller swaps the sizes of a source stored on its side.
FrameRect social_frame_in(std::uint32_t width, std::uint32_t height, std::uint16_t crop_x_permille,
                          const SocialTarget& target);

// The face boxes whose sample lands on the output within [a, b).
std::vector<FaceBox> faces_between(const Faces& faces, const vx_core::schema::plan::EditPlan& plan,
                                   std::int64_t a, std::int64_t b);

// The level (0 to 1) of a key curve at output position `t`; each jump takes
// hold `lead` samples early.
double level_at(std::span<const Key> keys, std::int64_t t, std::int64_t lead);
// The zoom factor of a placed zoom at `t`.
double z_at(const Placed& zoom, std::int64_t t, std::int64_t lead);

std::vector<Placed> place(std::span<const Zoom> zooms, const Faces& faces,
                          const vx_core::schema::plan::EditPlan& plan, const FrameRect& frame,
                          bool caption, bool face_framing, double caption_top);

// One picture frame of the edit.
struct OutFrame {
  std::int64_t at = 0;   // output position
  std::size_t keep = 0;  // the keep it belongs to
  std::int64_t src = 0;  // presentation time in the video's time base
  friend bool operator==(const OutFrame&, const OutFrame&) = default;
};
// The frames of sorted presentation times `pts` (time base num/den) that
// the keeps hold, on the output.
std::vector<OutFrame> out_frames(const vx_core::schema::plan::EditPlan& plan,
                                 std::span<const std::int64_t> pts, std::int64_t tb_num,
                                 std::int64_t tb_den);

// The zoom of one picture frame.
struct FrameZoom {
  double t = 0;  // seconds
  double z = 1;
  double x = 0.5;
  double y = 0.5;
  friend bool operator==(const FrameZoom&, const FrameZoom&) = default;
};
std::vector<FrameZoom> render_frames(std::span<const Placed> zooms,
                                     std::span<const OutFrame> frames, std::uint32_t rate);

struct Exprs {
  std::string zoom = "1";
  std::string x = "0.5";
  std::string y = "0.5";
};
// ffmpeg expressions of t (seconds), the first zoom outermost.
Exprs exprs(std::span<const Placed> zooms, std::uint32_t rate);

// The picture frames at which a zoom jumps inside a keep.
std::vector<OutFrame> splits(std::span<const Placed> zooms, std::span<const OutFrame> frames);
// The plan with its keeps cut at those frames; gaps stay before their piece.
vx_core::schema::plan::EditPlan split_plan(const vx_core::schema::plan::EditPlan& plan,
                                           std::span<const OutFrame> at);
// The output positions an editor needs keys at within [a, b]: the ends,
// every key and points about every quarter second along eased moves.
std::vector<std::int64_t> key_times(std::span<const Placed> zooms, std::int64_t a, std::int64_t b,
                                    std::uint32_t rate);

struct RenderZoom {
  std::string zoom_expr;
  std::vector<FrameZoom> frames;  // the frames inside a zoom
  double max_zoom = 1;
};

// The plan for editors and the zoom keys of each of its keeps (the two
// last values of a key, none and full opacity, are the writers' own).
struct NleZooms {
  vx_core::schema::plan::EditPlan plan;
  std::vector<std::optional<std::vector<EditorKey>>> keys;
};

// What an export needs to place zooms.
struct Export {
  bool caption = false;    // a caption band is drawn over the picture
  double caption_top = 1;  // its top, as a fraction of the picture's height
  std::vector<Zoom> zooms;
  Faces faces;
  std::vector<OutFrame> frames;
  bool face_framing = false;

  // None when no zoom enlarges the picture. `rotated` maps the fixed points
  // onto a picture stored turned by `rotation` degrees.
  std::optional<RenderZoom> render(const vx_core::schema::plan::EditPlan& plan,
                                   const FrameRect& frame, bool rotated,
                                   std::int32_t rotation) const;
  NleZooms nle(const vx_core::schema::plan::EditPlan& plan) const;
};

}  // namespace vx_jobs::motion
