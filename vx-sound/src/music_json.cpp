#include "vx_sound/music_json.hpp"

namespace vx_jobs::music {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Clip>) {
  static const rec::Kind k =
      rec::record<Clip>("Clip", rec::unknown::skip,
                        {rec::required("id", &Clip::id), rec::required("song", &Clip::song),
                         rec::required("at", &Clip::at), rec::required("len", &Clip::len),
                         rec::required("song_in_s", &Clip::song_in_s),
                         rec::defaulted("fade_in_ms", &Clip::fade_in_ms).omit_none(),
                         rec::defaulted("fade_out_ms", &Clip::fade_out_ms).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Snapshot>) {
  static const rec::Kind k = rec::record<Snapshot>(
      "Snapshot", rec::unknown::skip,
      {rec::optional("song", &Snapshot::song), rec::optional("song_at_s", &Snapshot::song_at_s),
       rec::optional("start", &Snapshot::start), rec::optional("end", &Snapshot::end),
       rec::required("volume_db", &Snapshot::volume_db), rec::required("muted", &Snapshot::muted),
       rec::required("deleted", &Snapshot::deleted), rec::defaulted("clips", &Snapshot::clips)});
  return k;
}

const rec::Kind& describe(rec::Of<Edits>) {
  static const rec::Kind k = rec::record<Edits>(
      "Edits", rec::unknown::skip,
      {rec::defaulted("song", &Edits::song), rec::defaulted("picked", &Edits::picked),
       rec::defaulted("song_at_s", &Edits::song_at_s), rec::defaulted("start", &Edits::start),
       rec::defaulted("end", &Edits::end), rec::defaulted("volume_db", &Edits::volume_db),
       rec::defaulted("muted", &Edits::muted), rec::defaulted("deleted", &Edits::deleted),
       rec::defaulted("clips", &Edits::clips), rec::defaulted("undo", &Edits::undo),
       rec::defaulted("redo", &Edits::redo)});
  return k;
}

const rec::Kind& describe(rec::Of<Features>) {
  static const rec::Kind k = rec::record<Features>(
      "Features", rec::unknown::skip,
      {rec::required("version", &Features::version),
       rec::required("duration_s", &Features::duration_s), rec::required("bpm", &Features::bpm),
       rec::required("beat0_s", &Features::beat0_s), rec::required("energy", &Features::energy),
       rec::required("brightness", &Features::brightness), rec::required("minor", &Features::minor),
       rec::required("key", &Features::key), rec::required("sections", &Features::sections),
       rec::required("strong_s", &Features::strong_s),
       rec::required("level_db", &Features::level_db),
       rec::defaulted("drop_s", &Features::drop_s)});
  return k;
}

const rec::Kind& describe(rec::Of<Song>) {
  static const rec::Kind k =
      rec::record<Song>("Song", rec::unknown::skip,
                        {rec::required("id", &Song::id), rec::required("name", &Song::name),
                         rec::required("file", &Song::file), rec::required("source", &Song::source),
                         rec::flatten(&Song::features), rec::required("tags", &Song::tags),
                         rec::defaulted("tags_edited", &Song::tags_edited)});
  return k;
}

const rec::Kind& describe(rec::Of<LibraryFile>) {
  static const rec::Kind k = rec::record<LibraryFile>(
      "LibraryFile", rec::unknown::skip, {rec::defaulted("songs", &LibraryFile::songs)});
  return k;
}

const rec::Kind& describe(rec::Of<Vibe>) {
  static const rec::Kind k = rec::record<Vibe>(
      "Vibe", rec::unknown::skip,
      {rec::required("moods", &Vibe::moods), rec::required("energy", &Vibe::energy),
       rec::required("topic", &Vibe::topic), rec::required("pace", &Vibe::pace)});
  return k;
}

const rec::Kind& describe(rec::Of<Piece>) {
  static const rec::Kind k =
      rec::record<Piece>("Piece", rec::unknown::skip,
                         {rec::required("at", &Piece::at), rec::required("len", &Piece::len),
                          rec::required("song_s", &Piece::song_s)});
  return k;
}

const rec::Kind& describe(rec::Of<Placed>) {
  static const rec::Kind k = rec::record<Placed>(
      "Placed", rec::unknown::skip,
      {rec::required("song", &Placed::song), rec::required("name", &Placed::name),
       rec::required("start", &Placed::start), rec::required("end", &Placed::end),
       rec::required("song_at_s", &Placed::song_at_s), rec::required("pieces", &Placed::pieces),
       rec::required("fade_in", &Placed::fade_in), rec::required("fade_out", &Placed::fade_out),
       rec::required("gain_db", &Placed::gain_db), rec::required("volume_db", &Placed::volume_db),
       rec::required("muted", &Placed::muted), rec::required("auto", &Placed::auto_pick)});
  return k;
}

// The fields of the operations; each operation skips keys it does not know.
#define VX_MUSIC_OP(T, ...)                                                           \
  const rec::Kind& describe(rec::Of<T>) {                                             \
    static const rec::Kind k = rec::record<T>(#T, rec::unknown::skip, {__VA_ARGS__}); \
    return k;                                                                         \
  }
VX_MUSIC_OP(Swap, rec::required("song", &Swap::song))
VX_MUSIC_OP(Slip, rec::required("song_at_s", &Slip::song_at_s))
VX_MUSIC_OP(Trim, rec::optional("start", &Trim::start), rec::optional("end", &Trim::end))
VX_MUSIC_OP(Volume, rec::required("volume_db", &Volume::volume_db),
            rec::required("muted", &Volume::muted))
VX_MUSIC_OP(Add, rec::required("song", &Add::song), rec::required("at", &Add::at))
VX_MUSIC_OP(ClipMove, rec::required("id", &ClipMove::id), rec::required("at", &ClipMove::at))
VX_MUSIC_OP(ClipTrim, rec::required("id", &ClipTrim::id), rec::optional("start", &ClipTrim::start),
            rec::optional("end", &ClipTrim::end))
VX_MUSIC_OP(ClipSlip, rec::required("id", &ClipSlip::id),
            rec::required("song_in_s", &ClipSlip::song_in_s))
VX_MUSIC_OP(ClipSplit, rec::required("id", &ClipSplit::id), rec::required("at", &ClipSplit::at))
VX_MUSIC_OP(ClipDelete, rec::required("id", &ClipDelete::id))
VX_MUSIC_OP(SnapDrop, rec::required("id", &SnapDrop::id), rec::required("at_s", &SnapDrop::at_s))
VX_MUSIC_OP(ClipFade, rec::required("id", &ClipFade::id),
            rec::required("fade_in_ms", &ClipFade::fade_in_ms),
            rec::required("fade_out_ms", &ClipFade::fade_out_ms))
VX_MUSIC_OP(Rename, rec::required("id", &Rename::id), rec::required("name", &Rename::name))
VX_MUSIC_OP(SetTags, rec::required("id", &SetTags::id), rec::required("tags", &SetTags::tags))
VX_MUSIC_OP(ResetTags, rec::required("id", &ResetTags::id))
VX_MUSIC_OP(Remove, rec::required("id", &Remove::id))
#undef VX_MUSIC_OP

const rec::Kind& describe(rec::Of<EditOp>) {
  static const rec::Kind k = rec::tagged<EditOp>(
      "EditOp", rec::tagging::internal("op"),
      {rec::fields("swap", "Swap"), rec::fields("slip", "Slip"), rec::fields("trim", "Trim"),
       rec::fields("volume", "Volume"), rec::unit("delete", "Delete"), rec::unit("reset", "Reset"),
       rec::unit("undo", "Undo"), rec::unit("redo", "Redo"), rec::fields("add", "Add"),
       rec::fields("clip_move", "ClipMove"), rec::fields("clip_trim", "ClipTrim"),
       rec::fields("clip_slip", "ClipSlip"), rec::fields("clip_split", "ClipSplit"),
       rec::fields("clip_delete", "ClipDelete"), rec::fields("snap_drop", "SnapDrop"),
       rec::fields("clip_fade", "ClipFade")});
  return k;
}

const rec::Kind& describe(rec::Of<LibraryOp>) {
  static const rec::Kind k = rec::tagged<LibraryOp>(
      "LibraryOp", rec::tagging::internal("op"),
      {rec::fields("rename", "Rename"), rec::fields("set_tags", "SetTags"),
       rec::fields("reset_tags", "ResetTags"), rec::fields("remove", "Remove")});
  return k;
}

}  // namespace vx_jobs::music
