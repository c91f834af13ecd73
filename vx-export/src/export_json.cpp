#include "vx_export/export_json.hpp"

namespace vx_jobs::export_ {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<ExportKind>) {
  static const rec::Kind k =
      rec::enumeration<ExportKind>("ExportKind", {{"prores", ExportKind::Prores},
                                                  {"source_codec", ExportKind::SourceCodec},
                                                  {"smart", ExportKind::Smart},
                                                  {"social", ExportKind::Social},
                                                  {"social_hevc", ExportKind::SocialHevc},
                                                  {"fcpxml", ExportKind::Fcpxml},
                                                  {"fcpxml113", ExportKind::Fcpxml113},
                                                  {"premiere_xml", ExportKind::PremiereXml},
                                                  {"resolve_xml", ExportKind::ResolveXml},
                                                  {"otio", ExportKind::Otio},
                                                  {"edl", ExportKind::Edl},
                                                  {"capcut", ExportKind::Capcut}});
  return k;
}

}  // namespace vx_jobs::export_
