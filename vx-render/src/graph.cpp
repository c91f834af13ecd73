#include "vx_render/graph.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "vx_render/color_chain.hpp"
#include "vx_render/filters.hpp"
#include "vx_render/framing.hpp"
#include "vx_render/joins.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/layers.hpp"
#include "vx_render/orientation.hpp"
#include "vx_render/placement.hpp"
#include "vx_render/portrait.hpp"
#include "vx_render/request.hpp"
#include "vx_render/support.hpp"
#include "vx_render/verify.hpp"
#include "vx_render/zoom.hpp"

namespace vx_render::video {
namespace {

std::string graph_social_format(const VideoInfo& v, bool keep_hdr) {
  if (!keep_hdr)
    return "format=yuv420p,setsar=1,setparams=color_primaries=bt709:color_trc=bt709:colorspace="
           "bt709:range=tv";
  return fmt::format(
      "format=yuv420p10le,setsar=1,setparams=color_primaries={}:color_trc={}:colorspace={}:range={"
      "}",
      v.color.primaries.value_or("bt2020"), v.color.transfer.value_or("arib-std-b67"),
      v.color.matrix.value_or("bt2020nc"), v.color.range.value_or("tv"));
}

RenderError graph_commands_error(const std::filesystem::path& file, std::error_code ec) {
  return RenderError(RenderError::Io{"writing the zoom commands", ec, file});
}

std::expected<void, RenderError> graph_work_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(RenderError(RenderError::Io{"creating work dir", ec, dir}));
  return {};
}

// The source's colour tags as setparams terms, only those it has.
std::string graph_source_tags(const VideoInfo& v) {
  std::vector<std::string> terms;
  if (v.color.primaries) terms.push_back("color_primaries=" + *v.color.primaries);
  if (v.color.transfer) terms.push_back("color_trc=" + *v.color.transfer);
  if (v.color.matrix) terms.push_back("colorspace=" + *v.color.matrix);
  if (v.color.range) terms.push_back("range=" + *v.color.range);
  if (terms.empty()) return "";
  std::string out = ",setparams=";
  for (std::size_t i = 0; i < terms.size(); ++i) out += (i ? ":" : "") + terms[i];
  return out;
}

std::string graph_layer_matrix(const VideoInfo& v) {
  const std::string m = v.color.matrix.value_or("");
  if (m == "bt470bg" || m == "smpte170m") return "bt601";
  if (m == "bt2020nc" || m == "bt2020c") return "bt2020";
  return "bt709";
}

std::expected<std::optional<std::filesystem::path>, RenderError> graph_layers_lut(
    const RenderRequest& r, const VideoInfo& v) {
  if (hdr_class(v) == HdrClass::Sdr) return std::nullopt;
  std::optional<std::filesystem::path> lut;
  if (r.from_sdr_lut) lut = r.from_sdr_lut(hdr_class(v) == HdrClass::Pq);
  if (!lut)
    return std::unexpected(RenderError(RenderError::Io{"writing the layers' colour LUT",
                                                       std::make_error_code(std::errc::io_error),
                                                       std::filesystem::temp_directory_path()}));
  return lut;
}

std::string graph_trim_commas(std::string chain) {
  while (!chain.empty() && chain.back() == ',') chain.pop_back();
  return chain;
}

}  // namespace

std::string rename_first(std::string graph, const std::string& from, const std::string& label) {
  const auto at = graph.find(from);
  if (at != std::string::npos) graph.replace(at, from.size(), label);
  return graph;
}

std::string preview_scale(const std::string& extra) {
  return "scale=w='if(gt(iw,ih),-2,min(iw,1080))':h='if(gt(iw,ih),min(ih,1080),-2)'" + extra +
         ",format=yuv420p,setsar=1,setparams=color_primaries=bt709:color_trc=bt709:colorspace="
         "bt709:range=tv";
}

std::string prescaled(const std::string& chain, std::uint32_t src_w, std::uint32_t src_h,
                      std::uint32_t w, std::uint32_t h) {
  const std::string mark = "scale=in_color_matrix=";
  const auto at = chain.find(mark);
  if (!(w < src_w && h < src_h) || at == std::string::npos) return chain;
  std::string out = chain;
  out.insert(at, fmt::format("scale={}:{}:flags=lanczos,", w, h));
  return out;
}

namespace {

// What every stage of one graph reads.
struct GraphJob {
  const RenderRequest& r;
  const VideoInfo& v;
  RenderKind kind;
  double seconds;
  bool hdr;
  bool colours;  // clip colours, which a preview leaves out
  bool file_kind;
  Choice choice;
  std::size_t joined;  // a joined project's recordings, inputs ahead of the layers'
};

// The kept frames of the source (or of the joined recordings), ending in
// "[v]", and the pictures the plan lays over them.
Graph graph_source(const RenderRequest& r, const VideoInfo& v) {
  Graph g;
  for (const auto& s : r.plan.stills) g.files.emplace_back(s.image);
  for (const auto& m : r.plan.pictures) g.files.emplace_back(m.video);

  std::optional<std::filesystem::path> source;
  if (!r.originals) source = r.media.path;
  g.text = kept_frames_chain(r.plan, v, source, r.from_sdr_lut);
  if (!r.plan.keeps.empty() && source) {
    bool back = false;
    for (std::size_t i = 1; i < r.plan.keeps.size(); ++i)
      back = back || r.plan.keeps[i - 1].v_out_pts > r.plan.keeps[i].v_in_pts;
    if (back) g.files.push_back(*source);
  }

  if (r.blank_picture)
    g.text = rename_first(g.text, "[v]", "[vhid]") + ";[vhid]drawbox=c=black:t=fill[v]";
  if (r.originals) g.text = rename_first(g.text, "[0:v]", "[src]");
  return g;
}

// A file kind keeps the picture as stored: the portrait framing and the clip
// colours (SDR only) are drawn on it; transitions are left to the social
// export.
void graph_stored_looks(const GraphJob& job, Graph& g, std::vector<std::string>& notes) {
  const RenderRequest& r = job.r;
  if (r.portrait) {
    g.text = rename_first(g.text, "[v]", "[ptin]");
    const PortraitAt stored = PortraitAt::stored(job.v);
    g.text +=
        ";" + with_portrait("[ptin]", *r.portrait, stored) + "format=" + stored.pix_fmt + "[v]";
    g.files.push_back(r.portrait->mask);
  }

  if (job.colours) {
    if (!job.hdr) {
      const auto [matrix, range] = source_matrix_range(job.v);
      g.text = rename_first(g.text, "[v]", "[colin]") + ";[colin]" +
               graph_trim_commas(color_chain(r.clip_colors, matrix, range)) + "[v]";
      for (const auto& c : r.clip_colors) g.files.push_back(c.lut);
    } else {
      notes.emplace_back(
          "Colour adjustments are made in SDR, so they aren't in this HDR file; the 1080×1920 "
          "export has them.");
    }
  }

  if (!r.transitions.empty())
    notes.emplace_back(
        "Transitions are drawn in the 1080×1920 export and the preview, not in this file.");
}

// The layers' inputs and chains, made in the work folder at the source's
// frame rate; none for a preview or an edit without layers.
std::expected<std::optional<PreparedLayers>, RenderError> graph_prepare_layers(const GraphJob& job,
                                                                               Graph& g) {
  const RenderRequest& r = job.r;
  if (!r.layers || job.kind == RenderKind::Preview) return std::nullopt;
  if (auto d = graph_work_dir(r.work_dir); !d) return std::unexpected(d.error());
  const auto rate = job.v.avg_frame_rate ? job.v.avg_frame_rate : job.v.r_frame_rate;
  const std::int64_t num = rate && rate->num() > 0 ? rate->num() : 30;
  const std::int64_t den = rate && rate->num() > 0 ? rate->den() : 1;
  auto prepared = r.layers(r.work_dir, num, den, job.seconds);
  if (!prepared) return std::unexpected(prepared.error());
  g.layer_inputs = prepared->input_args;
  return std::move(*prepared);
}

// A file kind's zooms move the stored picture, and its layers are laid over
// it in the source's own colours.
std::expected<void, RenderError> graph_stored_overlays(const GraphJob& job,
                                                       const std::optional<PreparedLayers>& layers,
                                                       Graph& g) {
  const RenderRequest& r = job.r;
  const VideoInfo& v = job.v;
  if (r.motion) {
    g.text = rename_first(g.text, "[v]", "[mz0]");
    if (auto d = graph_work_dir(r.work_dir); !d) return std::unexpected(d.error());
    const auto file = r.work_dir / "motion_full.cmds";
    auto zoom = r.motion->full("[mz0]", "[v]", v.width, v.height, file);
    if (!zoom) return std::unexpected(graph_commands_error(file, zoom.error()));
    g.text += ";\n" + *zoom;
    g.files.push_back(file);
  }

  if (layers) {
    g.text = rename_first(g.text, "[v]", "[lyin]");
    auto lut = graph_layers_lut(r, v);
    if (!lut) return std::unexpected(lut.error());
    if (*lut) g.files.push_back(**lut);
    const auto& c = v.color;
    LayerOnto onto{2 + job.joined,
                   v.width,
                   v.height,
                   v.rotation_deg,
                   v.pix_fmt.value_or("yuv420p"),
                   graph_layer_matrix(v),
                   job.seconds,
                   fmt::format("setparams=color_primaries={}:color_trc={}:colorspace={}:range={}",
                               c.primaries.value_or("unknown"), c.transfer.value_or("unknown"),
                               c.matrix.value_or("unknown"), c.range.value_or("unknown")),
                   *lut};
    g.text += ";\n" + layers->onto_stored(onto);
  }
  return {};
}

// The picture turned upright, with what a preview and a social export both
// draw on it, before it is framed for the output.
struct Upright {
  std::string chain;
  std::string tail;      // the orientation's scale options
  std::uint32_t sw = 0;  // the upright source
  std::uint32_t sh = 0;
};

// The transitions drawn into the upright chain; whether any were.
std::expected<bool, RenderError> graph_draw_transitions(const GraphJob& job, Upright& u, Graph& g,
                                                        std::vector<std::string>& notes) {
  const RenderRequest& r = job.r;
  if (r.transitions.empty()) return false;
  if (r.originals) {
    notes.emplace_back("Transitions aren't drawn in a joined project's export yet.");
    return false;
  }
  if (!r.draw_transitions && !r.sidecar) return false;
  if (auto d = graph_work_dir(r.work_dir); !d) return std::unexpected(d.error());
  const DrawTransitions draw =
      r.draw_transitions ? r.draw_transitions
                         : transitions::render_drawer(*r.sidecar, r.media, r.plan, r.frame_pts,
                                                      r.transitions, r.cancel);
  auto drawn = draw(u.chain, u.tail, r.work_dir);
  if (!drawn) return std::unexpected(drawn.error());
  if (!*drawn) return false;
  u.chain = with_transitions(u.chain, (*drawn)->file, (*drawn)->overlay);
  g.files.push_back((*drawn)->file);
  return true;
}

std::expected<Upright, RenderError> graph_upright(const GraphJob& job, bool keep_hdr, Graph& g,
                                                  std::vector<std::string>& notes) {
  const RenderRequest& r = job.r;
  const VideoInfo& v = job.v;
  g.text = rename_first(g.text, "[v]", "[cat]");
  auto oriented =
      orientation_chain(v, job.hdr, keep_hdr, job.kind == RenderKind::Preview, notes, r.tone);
  if (!oriented) return std::unexpected(oriented.error());
  const bool swapped = v.rotation_deg % 180 != 0;
  Upright u{oriented->chain, oriented->scale_options, swapped ? v.height : v.width,
            swapped ? v.width : v.height};
  auto transitions = graph_draw_transitions(job, u, g, notes);
  if (!transitions) return std::unexpected(transitions.error());
  if (r.portrait) {
    PortraitAt at;
    at.pix_fmt = keep_hdr ? "yuv420p10le" : "yuv420p";
    at.width = u.sw;
    at.height = u.sh;
    u.chain = with_portrait(u.chain, *r.portrait, at);
    g.files.push_back(r.portrait->mask);
  }
  if (job.kind == RenderKind::Social && job.hdr && !r.portrait && !*transitions) {
    const auto [cw, ch] = r.motion ? zoom_cover_region(u.sw, u.sh, job.choice.crop_permille,
                                                       r.frame, r.motion->max_zoom)
                                         .second
                                   : cover_size(u.sw, u.sh, r.frame);
    u.chain = prescaled(u.chain, u.sw, u.sh, cw, ch);
  }
  if (job.colours) {
    auto [matrix, range] = source_matrix_range(v);
    if (job.hdr) matrix = "bt709", range = "limited";
    u.chain += color_chain(r.clip_colors, matrix, range);
    for (const auto& c : r.clip_colors) g.files.push_back(c.lut);
  }
  return u;
}

// The captions' chain. Drawn in SDR on a transparent canvas, then lifted to
// the source's transfer through the caption colour table when the output
// keeps HDR.
std::expected<std::string, RenderError> graph_captions(const GraphJob& job, bool keep_hdr,
                                                       Graph& g) {
  const RenderRequest& r = job.r;
  if (!r.subtitles) return std::string();
  auto files = r.subtitles->files();
  g.files.insert(g.files.end(), files.begin(), files.end());
  if (!(keep_hdr && job.hdr)) return r.subtitles->chain();
  const bool pq = hdr_class(job.v) == HdrClass::Pq;
  std::optional<std::filesystem::path> lut;
  if (r.from_sdr_lut) lut = r.from_sdr_lut(pq);
  if (!lut)
    return std::unexpected(RenderError(RenderError::Io{"writing the caption colour LUT",
                                                       std::make_error_code(std::errc::io_error),
                                                       std::filesystem::temp_directory_path()}));
  g.files.push_back(*lut);
  return fmt::format(
      "[hdrb];color=c=black@0:s={}x{}:r={}:d={:.3f},format=rgba,subtitles=filename='{}':"
      "fontsdir='{}':alpha=1,lut3d=file='{}':interp=tetrahedral,scale=out_color_matrix=bt2020:"
      "out_range=limited,format=yuva420p10le[hdrs];[hdrb][hdrs]overlay=x=0:y=0:format="
      "yuv420p10:"
      "eof_action=pass",
      r.frame.width, r.frame.height, frame_rate_text(job.v.avg_frame_rate), job.seconds + 1,
      filter_path(r.subtitles->ass), filter_path(r.subtitles->fonts), filter_path(*lut));
}

std::string graph_explainer(const RenderRequest& r, Graph& g) {
  if (!r.explainer) return "";
  std::string chain = explainer_chain(r.explainer->place, r.frame);
  if (r.explainer->place.mid_ass) {
    g.files.push_back(*r.explainer->place.mid_ass);
    g.files.push_back(r.explainer->place.fonts);
  }
  return chain;
}

// The upright picture covering the output frame, zoomed where the edit
// zooms: by the fast zoom's feeder when `fast_zoom` allows it and the
// request fits, else by the zoom commands on the cover.
std::expected<std::string, RenderError> graph_placed(const GraphJob& job, const Upright& u,
                                                     bool fast_zoom, Graph& g) {
  const RenderRequest& r = job.r;
  const VideoInfo& v = job.v;
  std::string placed = r.frame.cover(u.tail, job.choice.crop_permille);
  if (!r.motion) return placed;
  const auto times = output_frame_times(r.plan, v, r.frame_pts);
  const std::string pix = v.pix_fmt.value_or("");
  const bool fast = fast_zoom && !r.originals && job.kind == RenderKind::Social &&
                    (pix == "yuv420p" || pix == "yuv420p10le") && !times.empty() &&
                    times.size() == expected_frames(r.plan, r.frame_pts);
  if (!fast) {
    if (auto d = graph_work_dir(r.work_dir); !d) return std::unexpected(d.error());
    const auto file = r.work_dir / "motion_social.cmds";
    auto zoom = full_on_cover(*r.motion, placed, u.tail, u.sw, u.sh, job.choice.crop_permille,
                              r.frame, file);
    if (!zoom) return std::unexpected(graph_commands_error(file, zoom.error()));
    g.files.push_back(file);
    return *zoom;
  }
  const auto tb = v.time_base.get();
  std::vector<double> seconds_of;
  seconds_of.reserve(times.size());
  for (auto t : times) seconds_of.push_back(double(t) * double(tb.num()) / double(tb.den()));
  const auto fps = r.plan.fps.get();
  const double rate = double(fps.num()) / double(std::max<std::int64_t>(fps.den(), 1));
  const auto [region, size] =
      zoom_cover_region(u.sw, u.sh, job.choice.crop_permille, r.frame, r.motion->max_zoom);
  const auto prescale =
      zoom_prescale(u.tail, u.sw, u.sh, r.frame.width, r.frame.height, r.motion->max_zoom);
  g.fast_zoom = FastZoom{g.text + ";\n" + u.chain + prescale.first + "[zin]", size.first,
                         size.second, zoom_frame_params(r.motion->keys, region, seconds_of, rate)};
  return zoom_from_frames(*r.motion, placed, r.explainer ? 3 : 2, tb.num(), tb.den(),
                          frame_expression(times), graph_source_tags(v));
}

// The layers' three groups, each at its place in the social chain. They are
// SDR pictures: an output kept in HDR lifts them into its signal through the
// table, every other output takes them as BT.709.
std::expected<std::array<std::string, 3>, RenderError> graph_layer_groups(
    const GraphJob& job, const std::optional<PreparedLayers>& layers, bool keep_hdr, Graph& g) {
  std::array<std::string, 3> groups;
  if (!layers) return groups;
  vx_render::layers::GroupMode mode = vx_render::layers::Bt709{};
  if (keep_hdr && job.hdr) {
    auto lut = graph_layers_lut(job.r, job.v);
    if (!lut) return std::unexpected(lut.error());
    if (*lut) {
      g.files.push_back(**lut);
      mode = vx_render::layers::Hdr{**lut};
    }
  }
  std::size_t first = 2 + (job.r.explainer ? 1 : 0) + (g.fast_zoom ? 1 : 0) + job.joined;
  const char* prefixes[] = {"lys", "lyc", "lyt"};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (layers->inputs[i] != 0) groups[i] = layers->group_on(i, first, prefixes[i], mode);
    first += layers->inputs[i];
  }
  return groups;
}

// A preview or social output: the upright picture scaled down for a preview,
// or framed for the social format with everything laid over it.
std::expected<Graph, RenderError> graph_upright_output(const GraphJob& job,
                                                       const std::optional<PreparedLayers>& layers,
                                                       bool fast_zoom, Graph g,
                                                       std::vector<std::string>& notes) {
  const RenderRequest& r = job.r;
  const bool keep_hdr = job.kind == RenderKind::SocialHdr;
  auto u = graph_upright(job, keep_hdr, g, notes);
  if (!u) return std::unexpected(u.error());
  if (job.kind == RenderKind::Preview) {
    g.text += ";\n" + u->chain + preview_scale(u->tail) + "[v]";
    return g;
  }
  auto captions = graph_captions(job, keep_hdr, g);
  if (!captions) return std::unexpected(captions.error());
  const std::string explainer = graph_explainer(r, g);
  auto placed = graph_placed(job, *u, fast_zoom, g);
  if (!placed) return std::unexpected(placed.error());
  auto groups = graph_layer_groups(job, layers, keep_hdr, g);
  if (!groups) return std::unexpected(groups.error());
  g.text += ";\n" + u->chain + *placed + motion_blur_chain(r.motion_blur) +
            main_place_piece(r.main_place, r.frame.width, r.frame.height, job.seconds) +
            (*groups)[0] + explainer + (*groups)[1] + *captions + (*groups)[2] + "," +
            graph_social_format(job.v, keep_hdr) + "[v]";
  return g;
}

}  // namespace

std::expected<Graph, RenderError> assemble_graph(const RenderRequest& r, RenderKind kind,
                                                 double seconds, std::vector<std::string>& notes,
                                                 bool fast_zoom) {
  const VideoInfo& v = *r.media.video;
  const GraphJob job{r,
                     v,
                     kind,
                     seconds,
                     hdr_class(v) != HdrClass::Sdr,
                     !r.clip_colors.empty() && kind != RenderKind::Preview,
                     is_file_kind(kind),
                     unpack_choice(r.choice),
                     r.originals ? r.originals->paths.size() : 0};
  Graph g = graph_source(r, v);
  if (job.file_kind) graph_stored_looks(job, g, notes);
  auto layers = graph_prepare_layers(job, g);
  if (!layers) return std::unexpected(layers.error());
  if (job.file_kind)
    if (auto done = graph_stored_overlays(job, *layers, g); !done)
      return std::unexpected(done.error());
  if (!is_social(kind) && kind != RenderKind::Preview) return g;
  return graph_upright_output(job, *layers, fast_zoom, std::move(g), notes);
}

}  // namespace vx_render::video
