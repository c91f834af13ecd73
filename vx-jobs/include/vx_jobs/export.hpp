#pragma once
// What an export writes: finished video files and timelines for other
// editors (the module is export_, export being a keyword). "fcpxml113" is a
// kind of its own beside "fcpxml", and "social_hevc" beside "social".

#include <cstdint>

namespace vx_jobs::export_ {

enum class ExportKind : std::uint8_t {
  Prores,
  SourceCodec,
  Smart,
  Social,
  SocialHevc,
  Fcpxml,
  Fcpxml113,
  PremiereXml,
  ResolveXml,
  Otio,
  Edl,
  Capcut
};

}  // namespace vx_jobs::export_
