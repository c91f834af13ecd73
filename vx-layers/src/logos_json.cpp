#include "vx_layers/logos_json.hpp"

#include "vx_motion/logo_motion_json.hpp"

namespace vx_jobs::logos {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Animation>) {
  static const rec::Kind k =
      rec::enumeration<Animation>("Animation", {{"written", Animation::Written},
                                                {"outline", Animation::Outline},
                                                {"wipe", Animation::Wipe}});
  return k;
}

const rec::Kind& describe(rec::Of<Colour>) {
  static const rec::Kind k =
      rec::enumeration<Colour>("Colour", {{"full", Colour::Full}, {"white", Colour::White}});
  return k;
}

const rec::Kind& describe(rec::Of<Folder>) {
  static const rec::Kind k =
      rec::record<Folder>("Folder", rec::unknown::skip,
                          {rec::required("id", &Folder::id), rec::required("name", &Folder::name)});
  return k;
}

const rec::Kind& describe(rec::Of<Logo>) {
  static const rec::Kind k =
      rec::record<Logo>("Logo", rec::unknown::skip,
                        {rec::required("id", &Logo::id),
                         rec::required("name", &Logo::name),
                         rec::defaulted("aliases", &Logo::aliases),
                         rec::required("source_name", &Logo::source_name),
                         rec::required("file", &Logo::file),
                         rec::required("width", &Logo::width),
                         rec::required("height", &Logo::height),
                         rec::defaulted("color", &Logo::color),
                         rec::defaulted("cleaned", &Logo::cleaned),
                         rec::defaulted("plate", &Logo::plate).omit_none(),
                         rec::defaulted("prep", &Logo::prep),
                         rec::defaulted("pieces", &Logo::pieces),
                         rec::defaulted("traced", &Logo::traced),
                         rec::defaulted("written", &Logo::written),
                         rec::defaulted("outlined", &Logo::outlined),
                         rec::defaulted("animation", &Logo::animation, Animation::Wipe),
                         rec::defaulted("keep_plate", &Logo::keep_plate),
                         rec::defaulted("white_box", &Logo::white_box),
                         rec::defaulted("colour", &Logo::colour, Colour::Full),
                         rec::defaulted("dark", &Logo::dark),
                         rec::defaulted("motion", &Logo::motion).omit_none(),
                         rec::defaulted("motion_text", &Logo::motion_text).omit_empty(),
                         rec::defaulted("folder", &Logo::folder),
                         rec::required("added", &Logo::added),
                         rec::required("bytes", &Logo::bytes)});
  return k;
}

const rec::Kind& describe(rec::Of<Library>) {
  static const rec::Kind k = rec::record<Library>(
      "Library", rec::unknown::skip,
      {rec::defaulted("folders", &Library::folders), rec::defaulted("logos", &Library::logos),
       rec::defaulted("default", &Library::default_logo),
       rec::defaulted("next_folder", &Library::next_folder)});
  return k;
}

// Each operation refuses keys it does not know.
#define VX_LOGOS_OP(T, ...)                                                             \
  const rec::Kind& describe(rec::Of<T>) {                                               \
    static const rec::Kind k = rec::record<T>(#T, rec::unknown::reject, {__VA_ARGS__}); \
    return k;                                                                           \
  }
VX_LOGOS_OP(CreateFolder, rec::required("name", &CreateFolder::name))
VX_LOGOS_OP(RenameFolder, rec::required("id", &RenameFolder::id),
            rec::required("name", &RenameFolder::name))
VX_LOGOS_OP(DeleteFolder, rec::required("id", &DeleteFolder::id),
            rec::required("items", &DeleteFolder::items))
VX_LOGOS_OP(File, rec::required("ids", &File::ids), rec::optional("folder", &File::folder))
VX_LOGOS_OP(Rename, rec::required("id", &Rename::id), rec::required("name", &Rename::name))
VX_LOGOS_OP(SetAliases, rec::required("id", &SetAliases::id),
            rec::required("aliases", &SetAliases::aliases))
VX_LOGOS_OP(SetDefault, rec::required("id", &SetDefault::id))
VX_LOGOS_OP(SetColor, rec::required("id", &SetColor::id), rec::optional("color", &SetColor::color))
VX_LOGOS_OP(SetPieces, rec::required("id", &SetPieces::id), rec::required("on", &SetPieces::on))
VX_LOGOS_OP(SetAnimation, rec::required("id", &SetAnimation::id),
            rec::defaulted("animation", &SetAnimation::animation),
            rec::defaulted("written", &SetAnimation::written))
VX_LOGOS_OP(SetMotion, rec::required("id", &SetMotion::id),
            rec::optional("motion", &SetMotion::motion), rec::defaulted("text", &SetMotion::text))
VX_LOGOS_OP(SetColour, rec::required("id", &SetColour::id),
            rec::required("colour", &SetColour::colour))
VX_LOGOS_OP(SetKeepPlate, rec::required("id", &SetKeepPlate::id),
            rec::required("on", &SetKeepPlate::on))
VX_LOGOS_OP(Remove, rec::required("ids", &Remove::ids))
VX_LOGOS_OP(Move, rec::required("id", &Move::id), rec::required("to", &Move::to))
#undef VX_LOGOS_OP

const rec::Kind& describe(rec::Of<Op>) {
  static const rec::Kind k = rec::tagged<Op>(
      "Op", rec::tagging::internal("op"),
      {rec::fields("create_folder", "CreateFolder"), rec::fields("rename_folder", "RenameFolder"),
       rec::fields("delete_folder", "DeleteFolder"), rec::fields("file", "File"),
       rec::fields("rename", "Rename"), rec::fields("set_aliases", "SetAliases"),
       rec::fields("set_default", "SetDefault"), rec::fields("set_color", "SetColor"),
       rec::fields("set_pieces", "SetPieces"), rec::fields("set_animation", "SetAnimation"),
       rec::fields("set_motion", "SetMotion"), rec::fields("set_colour", "SetColour"),
       rec::fields("set_keep_plate", "SetKeepPlate"), rec::fields("remove", "Remove"),
       rec::fields("move", "Move")});
  return k;
}

}  // namespace vx_jobs::logos
