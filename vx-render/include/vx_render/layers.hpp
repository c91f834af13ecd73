#pragma once
// The picture layers of a render (B-roll, stills, cut-outs, drawn text boxes)
// in their three stacking groups, the ffmpeg inputs they need, the graph text
// that composites them, and the renders that draw them on their own.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vx_media/sidecar.hpp"
#include "vx_render/error.hpp"

namespace vx_render::layers {

struct ZoomKey {
  double t_s = 0;
  double zoom = 1;  // below 1 counts as 1
  double focus_x = 0.5;
  double focus_y = 0.5;
};

// The frosted-glass card behind a drawn text box: the card picture's alpha is
// its shape.
struct Glass {
  std::filesystem::path path;
  std::string color;  // "#rrggbb"
  double sigma = 0;
  double alpha = 0;
};

struct VideoSource {
  double src_in_s = 0;
  std::optional<std::string> matrix;  // as ffprobe names it
  std::optional<std::filesystem::path> lut;
  std::filesystem::path path;
  std::vector<ZoomKey> zoom;
};

struct ImageSource {
  std::optional<std::filesystem::path> lut;
  std::filesystem::path path;
};

// The upper half of each frame is the item; the lower half's alpha is the
// shape of its frosted glass.
struct StackedSource {
  double seek_s = 0;
  std::filesystem::path path;
  bool glass = false;
  double glass_sigma = 0;
  std::optional<std::pair<double, double>> src_size;  // one half
};

// Drawn by the app; with `frames`, `path` is an ffconcat list of the frames.
struct DrawnSource {
  bool frames = false;
  double seek_s = 0;
  std::optional<Glass> glass;
  std::filesystem::path path;
};

using ItemSource = std::variant<VideoSource, ImageSource, StackedSource, DrawnSource>;

struct Item {
  std::optional<std::filesystem::path> mask;  // grey; multiplies the alpha
  ItemSource source;
  double start_s = 0;
  double end_s = 0;  // exclusive
  double x = 0;      // centre, output pixels
  double y = 0;
  double w = 0;  // before rotation
  double h = 0;
  double rotation_deg = 0;  // clockwise
  double opacity = 1;
};

struct Layers {
  std::vector<Item> under_style;
  std::vector<Item> under_captions;
  std::vector<Item> top;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t anchor_x = 500;  // thousandths of the spare width
  std::optional<std::uint16_t> anchor_y;

  // Every item in stacking order.
  std::vector<Item> all() const;

  // With more than eight items, each non-empty group drawn into one alpha
  // video of the work folder, so the render's graph stays small.
  std::expected<Layers, RenderError> bundled(const vx_media::sidecar::Sidecar& runner,
                                             const std::filesystem::path& work,
                                             std::int64_t rate_num, std::int64_t rate_den,
                                             double duration) const;
};

std::vector<Item> all_items(const Layers& layers);

// How many ffmpeg inputs `input_args` gives: main, then glass card, then mask.
std::size_t inputs(const std::vector<Item>& items);
std::vector<std::string> input_args(const std::vector<Item>& items);

struct Bt709 {};
struct Rgb {};
struct Hdr {
  std::filesystem::path lut;  // SDR to the output's HDR signal
};
using GroupMode = std::variant<Bt709, Rgb, Hdr>;

// Composites the items onto the caller's open chain; the text ends open too.
// The frame size bounds the frosted-glass crops.
std::string group_on(const std::vector<Item>& items, std::size_t first_input,
                     const std::string& label, const GroupMode& mode, std::uint32_t frame_width,
                     std::uint32_t frame_height);

// The stored picture the layers are drawn back into.
struct Stored {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t rotation = 0;  // display rotation, degrees
  std::string pix_fmt;
  std::string matrix;     // for the plane's conversion
  std::string setparams;  // the plane's colour tags
  std::optional<std::filesystem::path> lut;
  std::uint32_t anchor_x = 500;
  std::optional<std::uint16_t> anchor_y;
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
  std::int64_t rate_num = 30;
  std::int64_t rate_den = 1;
  double duration = 0;
};

// Draws the items on a transparent output-sized plane and maps it back into
// the stored picture's geometry and orientation.
std::string onto_stored(const std::vector<Item>& items, std::size_t first_input,
                        const std::string& stored_label, const std::string& out_label,
                        const Stored& stored);

// The items over a transparent canvas as one alpha ProRes file.
std::expected<void, RenderError> items_layer(const vx_media::sidecar::Sidecar& runner,
                                             const std::vector<Item>& items, std::int64_t rate_num,
                                             std::int64_t rate_den,
                                             const std::filesystem::path& output,
                                             std::uint32_t width, std::uint32_t height,
                                             double duration);

// One group drawn into "layers_{name}.mov" and replaced by that video.
std::expected<std::vector<Item>, RenderError> bundle_group(
    const std::filesystem::path& work, const vx_media::sidecar::Sidecar& runner,
    std::int64_t rate_num, std::int64_t rate_den, double duration, const Layers& layers,
    const std::vector<Item>& items, const std::string& name);

// One item's picture alone, as raw RGBA frames on standard output.
std::vector<std::string> picture_args(const Item& item, std::uint32_t width, std::uint32_t height,
                                      std::int64_t rate_num, std::int64_t rate_den);

// Every file a graph of these items opens by name (LUTs), for the runner.
std::vector<std::filesystem::path> graph_files(const std::vector<Item>& items);

// The output arguments of every transparent layer video: ProRes 4444 with
// 16-bit alpha in a QuickTime file at `path`.
std::vector<std::string> alpha_prores_output(const std::filesystem::path& path);

}  // namespace vx_render::layers
