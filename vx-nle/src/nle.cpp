#include "vx_nle/nle.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace vx_nle {

NleError NleError::no_video(std::string path) {
  NleError e(Kind::NoVideo);
  e.path_ = std::move(path);
  return e;
}

NleError NleError::no_keeps(std::string path) {
  NleError e(Kind::NoKeeps);
  e.path_ = std::move(path);
  return e;
}

NleError NleError::media_mismatch(std::string path, std::string planned, std::string actual) {
  NleError e(Kind::MediaMismatch);
  e.path_ = std::move(path);
  e.planned_ = std::move(planned);
  e.actual_ = std::move(actual);
  return e;
}

NleError NleError::bad_keep(std::string path, std::uint64_t index, std::string detail) {
  NleError e(Kind::BadKeep);
  e.path_ = std::move(path);
  e.index_ = index;
  e.detail_ = std::move(detail);
  return e;
}

NleError NleError::bad_media_url(std::string given) {
  NleError e(Kind::BadMediaUrl);
  e.path_ = std::move(given);
  return e;
}

NleError NleError::edl_unsupported(std::string path, std::string message) {
  NleError e(Kind::EdlUnsupported);
  e.path_ = std::move(path);
  e.detail_ = std::move(message);
  return e;
}

NleError NleError::time(std::string path, TimeError error) {
  NleError e(Kind::Time);
  e.path_ = std::move(path);
  e.detail_ = error.message();
  return e;
}

std::string NleError::message() const {
  switch (kind_) {
    case Kind::NoVideo:
      return fmt::format(
          "[export/nle] {}: the source has no video stream. NLE timeline export (mode N) supports "
          "video sources only in v1; export a render (mode I/H) for audio-only files instead",
          path_);
    case Kind::NoKeeps:
      return fmt::format(
          "[export/nle] {}: the edit plan has no keeps, so there is nothing to put on a timeline",
          path_);
    case Kind::MediaMismatch:
      return fmt::format(
          "[export/nle] {}: the edit plan was made for media {} but this file hashes to {}; re-run "
          "planning for this file before exporting",
          path_, planned_, actual_);
    case Kind::BadKeep:
      return fmt::format(
          "[export/nle] {}: keep {} cannot be exported: {}. Re-run planning (keeps must be sorted, "
          "non-overlapping, frame-aligned and inside the video)",
          path_, index_, detail_);
    case Kind::BadMediaUrl:
      return fmt::format(
          "[export/nle] media_url must be an absolute path to the original file (e.g. "
          "/Users/me/clip.mov or C:\\clips\\clip.mov), got {}",
          vx_core::error::quoted(path_));
    case Kind::EdlUnsupported:
      return fmt::format(
          "[export/nle] {}: {}. Export FCPXML, xmeml or OTIO for this file instead of an EDL",
          path_, detail_);
    case Kind::Time:
      return fmt::format(
          "[export/nle] {}: exact time arithmetic failed ({}); the timestamps are out of range",
          path_, detail_);
  }
  return {};
}

std::expected<std::vector<PlacedSound>, TimeError> sound_frames(
    const std::vector<SoundClip>& sounds, Rational seconds_per_frame) {
  std::vector<const SoundClip*> order;
  order.reserve(sounds.size());
  for (const auto& s : sounds) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(),
                   [](const SoundClip* a, const SoundClip* b) { return a->start < b->start; });

  using vx_core::rational::Rounding;
  std::vector<PlacedSound> placed;
  std::vector<std::int64_t> lane_ends;
  for (const SoundClip* s : order) {
    auto start = s->start.div_round_by(seconds_per_frame, Rounding::NearestEven);
    if (!start) return std::unexpected(start.error());
    auto length = s->duration.div_round_by(seconds_per_frame, Rounding::Floor);
    if (!length) return std::unexpected(length.error());
    std::int64_t at = std::max<std::int64_t>(*start, 0);
    std::int64_t len = std::max<std::int64_t>(*length, 1);
    std::size_t lane = 0;
    while (lane < lane_ends.size() && lane_ends[lane] > at) ++lane;
    if (lane == lane_ends.size()) lane_ends.push_back(0);
    if (__builtin_add_overflow(at, len, &lane_ends[lane]))
      return std::unexpected(TimeError::overflow("sound_frames"));
    placed.push_back({static_cast<std::uint32_t>(lane), at, len, s});
  }
  return placed;
}

std::string short_decimal(double v) {
  std::string t = fmt::format("{:.4f}", v);
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  if (t == "-0") t = "0";
  return t;
}

const std::vector<MotionKey>* keys_of(const TimelineInput& input, std::size_t clip) {
  if (clip >= input.motion.size() || !input.motion[clip]) return nullptr;
  return &input.motion[clip]->keys;
}

}  // namespace vx_nle
