#include "vx_render/graph.hpp"

#include <array>

#include <fmt/format.h>

#include "vx_render/joins.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/support.hpp"
#include "vx_render/verify.hpp"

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

std::expected<Graph, RenderError> assemble_graph(const RenderRequest& r, RenderKind kind,
                                                 double seconds, std::vector<std::string>& notes,
                                                 bool fast_zoom) {
  const VideoInfo& v = *r.media.video;
  const bool hdr = hdr_class(v) != HdrClass::Sdr;
  const bool colours = !r.clip_colors.empty() && kind != RenderKind::Preview;
  const bool file_kind = is_file_kind(kind);
  const Choice choice = unpack_choice(r.choice);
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

  if (r.portrait && file_kind) {
    g.text = rename_first(g.text, "[v]", "[ptin]");
    const PortraitAt stored = PortraitAt::stored(v);
    g.text +=
        ";" + with_portrait("[ptin]", *r.portrait, stored) + "format=" + stored.pix_fmt + "[v]";
    g.files.push_back(r.portrait->mask);
  }

  if (colours && file_kind) {
    if (!hdr) {
      const auto [matrix, range] = source_matrix_range(v);
      g.text = rename_first(g.text, "[v]", "[colin]") + ";[colin]" +
               graph_trim_commas(color_chain(r.clip_colors, matrix, range)) + "[v]";
      for (const auto& c : r.clip_colors) g.files.push_back(c.lut);
    } else {
      notes.emplace_back(
          "Colour adjustments are made in SDR, so they aren't in this HDR file; the 1080×1920 "
          "export has them.");
    }
  }

  if (!r.transitions.empty() && file_kind)
    notes.emplace_back(
        "Transitions are drawn in the 1080×1920 export and the preview, not in this file.");

  std::optional<PreparedLayers> layers;
  if (r.layers && kind != RenderKind::Preview) {
    if (auto d = graph_work_dir(r.work_dir); !d) return std::unexpected(d.error());
    const auto rate = v.avg_frame_rate ? v.avg_frame_rate : v.r_frame_rate;
    const std::int64_t num = rate && rate->num() > 0 ? rate->num() : 30;
    const std::int64_t den = rate && rate->num() > 0 ? rate->den() : 1;
    auto prepared = r.layers(r.work_dir, num, den, seconds);
    if (!prepared) return std::unexpected(prepared.error());
    layers = std::move(*prepared);
    g.layer_inputs = layers->input_args;
  }
  const std::size_t joined = r.originals ? r.originals->paths.size() : 0;

  if (r.motion && file_kind) {
    g.text = rename_first(g.text, "[v]", "[mz0]");
    if (auto d = graph_work_dir(r.work_dir); !d) return std::unexpected(d.error());
    const auto file = r.work_dir / "motion_full.cmds";
    auto zoom = r.motion->full("[mz0]", "[v]", v.width, v.height, file);
    if (!zoom) return std::unexpected(graph_commands_error(file, zoom.error()));
    g.text += ";\n" + *zoom;
    g.files.push_back(file);
  }

  if (layers && file_kind) {
    g.text = rename_first(g.text, "[v]", "[lyin]");
    auto lut = graph_layers_lut(r, v);
    if (!lut) return std::unexpected(lut.error());
    if (*lut) g.files.push_back(**lut);
    const auto& c = v.color;
    LayerOnto onto{2 + joined,
                   v.width,
                   v.height,
                   v.rotation_deg,
                   v.pix_fmt.value_or("yuv420p"),
                   graph_layer_matrix(v),
                   seconds,
                   fmt::format("setparams=color_primaries={}:color_trc={}:colorspace={}:range={}",
                               c.primaries.value_or("unknown"), c.transfer.value_or("unknown"),
                               c.matrix.value_or("unknown"), c.range.value_or("unknown")),
                   *lut};
    g.text += ";\n" + layers->onto_stored(onto);
  }

  if (!is_social(kind) && kind != RenderKind::Preview) return g;

  const bool keep_hdr = kind == RenderKind::SocialHdr;
  g.text = rename_first(g.text, "[v]", "[cat]");
  auto oriented = orientation_chain(v, hdr, keep_hdr, kind == RenderKind::Preview, notes, r.tone);
  if (!oriented) return std::unexpected(oriented.error());
  std::string chain = oriented->chain;
  const std::string& tail = oriented->scale_options;
  const bool swapped = v.rotation_deg % 180 != 0;
  const std::uint32_t sw = swapped ? v.height : v.width;
  const std::uint32_t sh = swapped ? v.width : v.height;
  bool transitions = false;
  if (!r.transitions.empty()) {
    if (r.originals) {
      notes.emplace_back("Transitions aren't drawn in a joined project's export yet.");
    } else if (r.draw_transitions || r.sidecar) {
      if (auto d = graph_work_dir(r.work_dir); !d) return std::unexpected(d.error());
      const DrawTransitions draw =
          r.draw_transitions ? r.draw_transitions
                             : transitions::render_drawer(*r.sidecar, r.media, r.plan, r.frame_pts,
                                                          r.transitions, r.cancel);
      auto drawn = draw(chain, tail, r.work_dir);
      if (!drawn) return std::unexpected(drawn.error());
      if (*drawn) {
        chain = with_transitions(chain, (*drawn)->file, (*drawn)->overlay);
        g.files.push_back((*drawn)->file);
        transitions = true;
      }
    }
  }
  if (r.portrait) {
    PortraitAt at;
    at.pix_fmt = keep_hdr ? "yuv420p10le" : "yuv420p";
    at.width = sw;
    at.height = sh;
    chain = with_portrait(chain, *r.portrait, at);
    g.files.push_back(r.portrait->mask);
  }
  if (kind == RenderKind::Social && hdr && !r.portrait && !transitions) {
    const auto [cw, ch] =
        r.motion
            ? zoom_cover_region(sw, sh, choice.crop_permille, r.frame, r.motion->max_zoom).second
            : cover_size(sw, sh, r.frame);
    chain = prescaled(chain, sw, sh, cw, ch);
  }
  if (colours) {
    auto [matrix, range] = source_matrix_range(v);
    if (hdr) matrix = "bt709", range = "limited";
    chain += color_chain(r.clip_colors, matrix, range);
    for (const auto& c : r.clip_colors) g.files.push_back(c.lut);
  }
  if (kind == RenderKind::Preview) {
    g.text += ";\n" + chain + preview_scale(tail) + "[v]";
    return g;
  }
  std::string captions;
  if (r.subtitles) {
    auto files = r.subtitles->files();
    g.files.insert(g.files.end(), files.begin(), files.end());
    if (keep_hdr && hdr) {
      // Drawn in SDR on a transparent canvas, then lifted to the source's
      // transfer through the caption colour table.
      const bool pq = hdr_class(v) == HdrClass::Pq;
      std::optional<std::filesystem::path> lut;
      if (r.from_sdr_lut) lut = r.from_sdr_lut(pq);
      if (!lut)
        return std::unexpected(RenderError(RenderError::Io{
            "writing the caption colour LUT", std::make_error_code(std::errc::io_error),
            std::filesystem::temp_directory_path()}));
      g.files.push_back(*lut);
      captions = fmt::format(
          "[hdrb];color=c=black@0:s={}x{}:r={}:d={:.3f},format=rgba,subtitles=filename='{}':"
          "fontsdir='{}':alpha=1,lut3d=file='{}':interp=tetrahedral,scale=out_color_matrix=bt2020:"
          "out_range=limited,format=yuva420p10le[hdrs];[hdrb][hdrs]overlay=x=0:y=0:format="
          "yuv420p10:"
          "eof_action=pass",
          r.frame.width, r.frame.height, frame_rate_text(v.avg_frame_rate), seconds + 1,
          filter_path(r.subtitles->ass), filter_path(r.subtitles->fonts), filter_path(*lut));
    } else {
      captions = r.subtitles->chain();
    }
  }
  std::string explainer;
  if (r.explainer) {
    explainer = explainer_chain(r.explainer->place, r.frame);
    if (r.explainer->place.mid_ass) {
      g.files.push_back(*r.explainer->place.mid_ass);
      g.files.push_back(r.explainer->place.fonts);
    }
  }
  std::string placed = r.frame.cover(tail, choice.crop_permille);
  if (r.motion) {
    const auto times = output_frame_times(r.plan, v, r.frame_pts);
    const std::string pix = v.pix_fmt.value_or("");
    const bool fast = fast_zoom && !r.originals && kind == RenderKind::Social &&
                      (pix == "yuv420p" || pix == "yuv420p10le") && !times.empty() &&
                      times.size() == expected_frames(r.plan, r.frame_pts);
    if (fast) {
      const auto tb = v.time_base.get();
      std::vector<double> seconds_of;
      seconds_of.reserve(times.size());
      for (auto t : times) seconds_of.push_back(double(t) * double(tb.num()) / double(tb.den()));
      const auto fps = r.plan.fps.get();
      const double rate = double(fps.num()) / double(std::max<std::int64_t>(fps.den(), 1));
      const auto [region, size] =
          zoom_cover_region(sw, sh, choice.crop_permille, r.frame, r.motion->max_zoom);
      const auto prescale =
          zoom_prescale(tail, sw, sh, r.frame.width, r.frame.height, r.motion->max_zoom);
      g.fast_zoom =
          FastZoom{g.text + ";\n" + chain + prescale.first + "[zin]", size.first, size.second,
                   zoom_frame_params(r.motion->keys, region, seconds_of, rate)};
      placed = zoom_from_frames(*r.motion, placed, r.explainer ? 3 : 2, tb.num(), tb.den(),
                                frame_expression(times), graph_source_tags(v));
    } else {
      if (auto d = graph_work_dir(r.work_dir); !d) return std::unexpected(d.error());
      const auto file = r.work_dir / "motion_social.cmds";
      auto zoom =
          full_on_cover(*r.motion, placed, tail, sw, sh, choice.crop_permille, r.frame, file);
      if (!zoom) return std::unexpected(graph_commands_error(file, zoom.error()));
      placed = *zoom;
      g.files.push_back(file);
    }
  }
  std::array<std::string, 3> groups;
  if (layers) {
    // The layers are SDR pictures: an output kept in HDR lifts them into its
    // signal through the table, every other output takes them as BT.709.
    vx_render::layers::GroupMode mode = vx_render::layers::Bt709{};
    if (keep_hdr && hdr) {
      auto lut = graph_layers_lut(r, v);
      if (!lut) return std::unexpected(lut.error());
      if (*lut) {
        g.files.push_back(**lut);
        mode = vx_render::layers::Hdr{**lut};
      }
    }
    std::size_t first = 2 + (r.explainer ? 1 : 0) + (g.fast_zoom ? 1 : 0) + joined;
    const char* prefixes[] = {"lys", "lyc", "lyt"};
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (layers->inputs[i] != 0) groups[i] = layers->group_on(i, first, prefixes[i], mode);
      first += layers->inputs[i];
    }
  }
  chain += placed + motion_blur_chain(r.motion_blur) +
           main_place_piece(r.main_place, r.frame.width, r.frame.height, seconds) + groups[0] +
           explainer + groups[1] + captions + groups[2] + "," + graph_social_format(v, keep_hdr) +
           "[v]";
  g.text += ";\n" + chain;
  return g;
}

}  // namespace vx_render::video
