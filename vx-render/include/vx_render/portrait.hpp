#pragma once
// The portrait effect: a person-mask video separates the speaker from the
// background, a reduced copy of the picture is blurred and the sharp speaker
// is laid back over it. Also the still preview of the effect.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/error.hpp"
#include "vx_render/orientation.hpp"

namespace vx_render::video {

using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;

struct Portrait {
  std::filesystem::path mask;  // grey, white where the person is
  // (seconds, blur share); when empty `blur` holds throughout.
  std::vector<std::pair<double, double>> blur_keys;
  double blur = 0;  // background sigma as a share of the frame's smaller side
  double edge = 0;  // mask edge softness as a share of 540 pixels

  // The user's strength 0..1 as a blur share.
  static double sigma_for(double strength);
};

struct PortraitAt {
  std::string pix_fmt = "yuv420p";
  std::string overlay_format = "yuv420";
  std::string extra;        // after the mask's "format=gray"
  std::string orientation;  // turns a stored picture upright; empty when upright
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double mask_seek = 0;  // the mask's time at the chain's first frame
  bool reset_pts = false;

  // How the frames of `video` are stored, so the effect returns to that form.
  static PortraitAt stored(const VideoInfo& video);
};

// `chain` with the effect; the text ends with "[pt_out]" opened again.
std::string with_portrait(const std::string& chain, const Portrait& portrait, const PortraitAt& at);

// One frame of the source with the effect, as a PNG of at most 1080 pixels
// on its smaller side; an existing picture at `output` is replaced.
std::expected<void, RenderError> portrait_still(const vx_media::sidecar::Sidecar& tools,
                                                const MediaInfo& media, std::int64_t pts,
                                                const std::optional<Portrait>& portrait,
                                                const std::filesystem::path& output,
                                                double mask_time, const ToneMapping& tone = {});

}  // namespace vx_render::video
