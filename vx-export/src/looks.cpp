#include <fmt/format.h>

#include <system_error>

#include "vx_core/files.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_looks.hpp"
#include "vx_export/export_video.hpp"
#include "vx_looks/looks_words.hpp"

namespace vx_jobs::export_ {

namespace fs = std::filesystem;

namespace {

// libass opens no zero-byte script, so "no captions" is a header without
// events.
constexpr std::string_view kNoCaptions =
    "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
    "MarginL, MarginR, MarginV, Effect, Text\n";

// The reel's speaker gains: a slightly cool darkening under its graphics.
constexpr std::array<double, 3> kReelTint{0.82, 0.82, 0.86};

bool layer_file_there(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Why a look cannot be drawn as it was made, or none.
std::optional<std::string> unusable(const looks::Export& look, std::string_view label,
                                    bool needs_cutout) {
  if (needs_cutout && (!look.cutout || !layer_file_there(*look.cutout)))
    return fmt::format(
        "The {} look needs the speaker cut out and there's no cut-out of this video, so it's "
        "left out.",
        label);
  for (const fs::path& file : look.render_look().files())
    if (!layer_file_there(file))
      return fmt::format("The {} look's layer file {} is missing, so it's left out.", label,
                         file.filename().string());
  return std::nullopt;
}

std::string look_label(const looks::Export& look) {
  std::string label = looks::name(look.timeline.look);
  if (label.empty()) label = look.name.empty() ? look.timeline.look : look.name;
  return label;
}

}  // namespace

looks::Export look_export(const ReelLayer& reel, const vx_core::schema::plan::EditPlan& plan,
                          std::uint32_t width, std::uint32_t height) {
  looks::Export out;
  out.name = std::string(kReelName);
  looks::Timeline& t = out.timeline;
  t.version = reel.timeline.version;
  t.look = "reel";
  t.rate = plan.source_rate.get();
  t.fps = reel.timeline.fps;
  t.frames = reel.timeline.frames;
  t.total = reel.timeline.total;
  for (const reel::BehindWord& b : reel.timeline.behind)
    t.behind.push_back({b.text, b.word, b.start, b.end, b.x, b.baseline, b.em, b.w, 1, 0.0});
  t.frame = std::array<std::uint32_t, 2>{width, height};
  out.back = reel.back;
  out.front = reel.front;
  out.cutout = reel.cutout;
  out.tint = kReelTint;
  return out;
}

LookLayer look_layer(const ExportRequest& request, const vx_core::schema::plan::EditPlan& plan) {
  LookLayer out;
  std::optional<looks::Export> look;
  if (request.look) {
    const std::string label = look_label(*request.look);
    const bool need = looks::needs_cutout(std::vector{request.look->timeline.look}).front();
    if (auto why = unusable(*request.look, label, need)) {
      out.warnings.push_back(std::move(*why));
    } else {
      look = *request.look;
      out.name = label;
    }
  }
  if (request.reel) {
    looks::Export reel = look_export(*request.reel, plan, request.width, request.height);
    if (auto why = unusable(reel, kReelName, true)) {
      out.warnings.push_back(std::move(*why));
    } else {
      if (look) reel.stack.push_back(std::move(*look));
      look = std::move(reel);
      out.name = std::string(kReelName);
    }
  }
  if (look) out.look = look->render_look();
  return out;
}

std::expected<vx_render::video::Subtitles, std::string> look_only_captions(const fs::path& work) {
  if (auto made = vx_core::files::create_folders(work); !made)
    return std::unexpected(made.error().detail);
  auto written = write_text_file(work / "look_only.ass", kNoCaptions);
  if (!written) return std::unexpected(written.error());
  vx_render::video::Subtitles subtitles;
  subtitles.ass = *written;
  subtitles.fonts = caption_fonts_for(work);
  return subtitles;
}

LooksDrawn looks_drawn(const ExportRequest& request, const vx_core::schema::plan::EditPlan& plan) {
  LooksDrawn out;
  if (request.look) {
    const bool need = looks::needs_cutout(std::vector{request.look->timeline.look}).front();
    out.look = !unusable(*request.look, look_label(*request.look), need);
  }
  if (request.reel)
    out.reel =
        !unusable(look_export(*request.reel, plan, request.width, request.height), kReelName, true);
  return out;
}

void add_look(VideoInputs& in) {
  LookLayer layer = look_layer(in.request, in.audio.plan);
  in.general_warnings.insert(in.general_warnings.end(), layer.warnings.begin(),
                             layer.warnings.end());
  if (!layer.look) return;
  if (!in.captions) {
    auto only = look_only_captions(in.work);
    if (!only) {
      in.general_warnings.push_back(fmt::format(
          "The {} look couldn't be drawn ({}), so it's left out.", *layer.name, only.error()));
      return;
    }
    in.captions = std::move(*only);
  }
  in.captions->look = std::move(*layer.look);
  in.look_name = std::move(layer.name);
}

}  // namespace vx_jobs::export_
