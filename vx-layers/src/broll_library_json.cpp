#include "vx_layers/broll_library_json.hpp"

namespace vx_jobs::broll_library {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<FolderItems>) {
  static const rec::Kind k = rec::enumeration<FolderItems>(
      "FolderItems", {{"delete", FolderItems::Delete}, {"unfile", FolderItems::Unfile}});
  return k;
}

const rec::Kind& describe(rec::Of<Folder>) {
  static const rec::Kind k =
      rec::record<Folder>("Folder", rec::unknown::skip,
                          {rec::required("id", &Folder::id), rec::required("name", &Folder::name)});
  return k;
}

const rec::Kind& describe(rec::Of<Item>) {
  static const rec::Kind k = rec::record<Item>(
      "Item", rec::unknown::skip,
      {rec::required("id", &Item::id), rec::required("name", &Item::name),
       rec::required("source_name", &Item::source_name), rec::required("file", &Item::file),
       rec::optional("working", &Item::working), rec::required("photo", &Item::photo),
       rec::required("width", &Item::width), rec::required("height", &Item::height),
       rec::required("duration", &Item::duration), rec::required("bytes", &Item::bytes),
       rec::required("added", &Item::added), rec::defaulted("folder", &Item::folder)});
  return k;
}

const rec::Kind& describe(rec::Of<Library>) {
  static const rec::Kind k = rec::record<Library>(
      "Library", rec::unknown::skip,
      {rec::defaulted("folders", &Library::folders), rec::defaulted("items", &Library::items),
       rec::defaulted("next_folder", &Library::next_folder)});
  return k;
}

// The fields of the operations; each operation skips keys it does not know.
#define VX_BROLL_OP(T, ...)                                                           \
  const rec::Kind& describe(rec::Of<T>) {                                             \
    static const rec::Kind k = rec::record<T>(#T, rec::unknown::skip, {__VA_ARGS__}); \
    return k;                                                                         \
  }
VX_BROLL_OP(CreateFolder, rec::required("name", &CreateFolder::name))
VX_BROLL_OP(RenameFolder, rec::required("id", &RenameFolder::id),
            rec::required("name", &RenameFolder::name))
VX_BROLL_OP(DeleteFolder, rec::required("id", &DeleteFolder::id),
            rec::required("items", &DeleteFolder::items))
VX_BROLL_OP(MoveFolder, rec::required("id", &MoveFolder::id),
            rec::required<rec::as_usize>("to", &MoveFolder::to))
VX_BROLL_OP(FileItems, rec::required("ids", &FileItems::ids),
            rec::optional("folder", &FileItems::folder))
VX_BROLL_OP(MoveItem, rec::required("id", &MoveItem::id),
            rec::required<rec::as_usize>("to", &MoveItem::to))
VX_BROLL_OP(RenameItem, rec::required("id", &RenameItem::id),
            rec::required("name", &RenameItem::name))
VX_BROLL_OP(Remove, rec::required("ids", &Remove::ids))
#undef VX_BROLL_OP

const rec::Kind& describe(rec::Of<LibraryOp>) {
  static const rec::Kind k = rec::tagged<LibraryOp>(
      "LibraryOp", rec::tagging::internal("op"),
      {rec::fields("create_folder", "CreateFolder"), rec::fields("rename_folder", "RenameFolder"),
       rec::fields("delete_folder", "DeleteFolder"), rec::fields("move_folder", "MoveFolder"),
       rec::fields("file_items", "FileItems"), rec::fields("move_item", "MoveItem"),
       rec::fields("rename_item", "RenameItem"), rec::fields("remove", "Remove")});
  return k;
}

}  // namespace vx_jobs::broll_library
