#include "vx_render/graph.hpp"

#include <fmt/format.h>

#include "vx_render/kept_frames.hpp"
#include "vx_render/support.hpp"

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
                                                 double seconds, std::vector<std::string>& notes) {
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
  if (kind == RenderKind::Social && hdr) {
    const auto [cw, ch] = cover_size(sw, sh, r.frame);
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
  chain += r.frame.cover(tail, choice.crop_permille) + captions + "," +
           graph_social_format(v, keep_hdr) + "[v]";
  g.text += ";\n" + chain;
  return g;
}

}  // namespace vx_render::video
