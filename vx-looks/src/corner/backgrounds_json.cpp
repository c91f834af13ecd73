#include "vx_looks/corner/backgrounds_json.hpp"

namespace vx_jobs::corner::backgrounds {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Background>) {
  static const rec::Kind k = rec::record<Background>(
      "Background", rec::unknown::skip,
      {rec::required("id", &Background::id), rec::required("path", &Background::path),
       rec::required("file", &Background::file),
       rec::required("fingerprint", &Background::fingerprint),
       rec::required("photo", &Background::photo), rec::required("width", &Background::width),
       rec::required("height", &Background::height),
       rec::required("duration", &Background::duration),
       rec::defaulted("library", &Background::library), rec::defaulted("name", &Background::name)});
  return k;
}

const rec::Kind& describe(rec::Of<Saved>) {
  static const rec::Kind k = rec::record<Saved>(
      "Saved", rec::unknown::skip,
      {rec::defaulted("items", &Saved::items), rec::defaulted("next_id", &Saved::next_id),
       rec::defaulted("folder", &Saved::folder)});
  return k;
}

// Each operation skips keys it does not know.
#define VX_BACKGROUNDS_OP(T, ...)                                                     \
  const rec::Kind& describe(rec::Of<T>) {                                             \
    static const rec::Kind k = rec::record<T>(#T, rec::unknown::skip, {__VA_ARGS__}); \
    return k;                                                                         \
  }
VX_BACKGROUNDS_OP(Add, rec::required("paths", &Add::paths))
VX_BACKGROUNDS_OP(Remove, rec::required("id", &Remove::id))
VX_BACKGROUNDS_OP(Move, rec::required("id", &Move::id),
                  rec::required<rec::as_usize>("to", &Move::to))
VX_BACKGROUNDS_OP(AddLibrary, rec::required("ids", &AddLibrary::ids))
VX_BACKGROUNDS_OP(UseFolder, rec::optional("folder", &UseFolder::folder))
#undef VX_BACKGROUNDS_OP

const rec::Kind& describe(rec::Of<EditOp>) {
  static const rec::Kind k = rec::tagged<EditOp>(
      "EditOp", rec::tagging::internal("op"),
      {rec::fields("add", "Add"), rec::fields("remove", "Remove"), rec::fields("move", "Move"),
       rec::unit("clear", "Clear"), rec::fields("add_library", "AddLibrary"),
       rec::fields("use_folder", "UseFolder")});
  return k;
}

}  // namespace vx_jobs::corner::backgrounds
