#include "vx_sound/sounds_json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace vx_jobs::sounds {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Role>) {
  static const rec::Kind k = rec::enumeration<Role>("Role", {{"riser", Role::Riser},
                                                             {"swoosh", Role::Swoosh},
                                                             {"ching", Role::Ching},
                                                             {"pop", Role::Pop}});
  return k;
}

const rec::Kind& describe(rec::Of<Anchor>) {
  static const rec::Kind k =
      rec::enumeration<Anchor>("Anchor", {{"start", Anchor::Start}, {"end", Anchor::End}});
  return k;
}

const rec::Kind& describe(rec::Of<Sound>) {
  static const rec::Kind k = rec::record<Sound>(
      "Sound", rec::unknown::skip,
      {rec::required("id", &Sound::id), rec::required("name", &Sound::name),
       rec::required("role", &Sound::role), rec::required("file", &Sound::file),
       rec::required("builtin", &Sound::builtin), rec::required("duration_s", &Sound::duration_s),
       rec::required("peak_s", &Sound::peak_s), rec::required("level_db", &Sound::level_db),
       rec::defaulted("category", &Sound::category).omit_none(),
       rec::defaulted("tags", &Sound::tags).omit_empty(),
       rec::defaulted("description", &Sound::description).omit_empty(),
       rec::defaulted("pack", &Sound::pack).omit_none(),
       rec::defaulted("peaks", &Sound::peaks).omit_empty(),
       rec::defaulted("source", &Sound::source).omit_none(),
       rec::defaulted("prepared_gain_db", &Sound::prepared_gain_db).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<IndexEntry>) {
  static const rec::Kind k = rec::record<IndexEntry>(
      "IndexEntry", rec::unknown::skip,
      {rec::required("id", &IndexEntry::id), rec::required("pack", &IndexEntry::pack),
       rec::required("file", &IndexEntry::file), rec::required("category", &IndexEntry::category),
       rec::required("name", &IndexEntry::name),
       rec::defaulted("description", &IndexEntry::description),
       rec::defaulted("tags", &IndexEntry::tags),
       rec::required("duration_s", &IndexEntry::duration_s),
       rec::required("peak_s", &IndexEntry::peak_s),
       rec::required("level_db", &IndexEntry::level_db)});
  return k;
}

const rec::Kind& describe(rec::Of<UserLibrary>) {
  static const rec::Kind k =
      rec::record<UserLibrary>("UserLibrary", rec::unknown::skip,
                               {rec::defaulted("sounds", &UserLibrary::sounds),
                                rec::defaulted("defaults", &UserLibrary::defaults)});
  return k;
}

const rec::Kind& describe(rec::Of<Library>) {
  static const rec::Kind k = rec::record<Library>(
      "Library", rec::unknown::skip,
      {rec::defaulted("sounds", &Library::sounds), rec::defaulted("defaults", &Library::defaults)});
  return k;
}

const rec::Kind& describe(rec::Of<Hand>) {
  static const rec::Kind k =
      rec::record<Hand>("Hand", rec::unknown::skip,
                        {rec::defaulted("head", &Hand::head), rec::defaulted("len", &Hand::len),
                         rec::defaulted("lane", &Hand::lane), rec::defaulted("at", &Hand::at),
                         rec::defaulted("offset", &Hand::offset).omit_none()});
  return k;
}

namespace {
// A placement's hand part: a default hand is left out, and null is refused.
struct placement_hand {};
}  // namespace
}  // namespace vx_jobs::sounds

template <>
struct vx_core::record::KindFor<vx_jobs::sounds::Hand, vx_jobs::sounds::placement_hand> {
  static const Kind& get() {
    using vx_jobs::sounds::Hand;
    static const Kind k = converted<Hand, std::optional<Hand>>(
        [](const Hand& h) { return h.is_default() ? std::nullopt : std::optional<Hand>(h); },
        [](std::optional<Hand> h) -> std::expected<Hand, std::string> {
          // Only null reads as none: an absent hand never gets here.
          if (!h) return std::unexpected(std::string("invalid type: null, expected struct Hand"));
          return *h;
        });
    return k;
  }
};

namespace vx_jobs::sounds {

const rec::Kind& describe(rec::Of<Placement>) {
  static const rec::Kind k = rec::record<Placement>(
      "Placement", rec::unknown::skip,
      {rec::required("key", &Placement::key), rec::required("sound", &Placement::sound),
       rec::required("role", &Placement::role), rec::required("word", &Placement::word),
       rec::required("anchor", &Placement::anchor),
       rec::defaulted("offset_ms", &Placement::offset_ms),
       rec::defaulted("volume_db", &Placement::volume_db),
       rec::defaulted("muted", &Placement::muted),
       rec::defaulted<placement_hand>("hand", &Placement::hand).omit_empty()});
  return k;
}

// Absent leaves the hand alone, null takes it away; both survive a save.
const rec::Kind& describe(rec::Of<HandChange>) {
  using Given = std::optional<std::optional<Hand>>;
  static const rec::Kind k = rec::converted<HandChange, Given>(
      [](const HandChange& c) { return c.touched ? Given(c.hand) : Given(); },
      // Only a given hand gets here; null reads as the outer none.
      [](Given g) -> std::expected<HandChange, std::string> {
        return HandChange{true, g ? *g : std::nullopt};
      });
  return k;
}

const rec::Kind& describe(rec::Of<Change>) {
  static const rec::Kind k = rec::record<Change>(
      "Change", rec::unknown::skip,
      {rec::defaulted("deleted", &Change::deleted), rec::defaulted("sound", &Change::sound),
       rec::defaulted("word", &Change::word), rec::defaulted("anchor", &Change::anchor),
       rec::defaulted("offset_ms", &Change::offset_ms),
       rec::defaulted("volume_db", &Change::volume_db), rec::defaulted("muted", &Change::muted),
       rec::defaulted("hand", &Change::hand).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Snapshot>) {
  static const rec::Kind k = rec::record<Snapshot>(
      "Snapshot", rec::unknown::skip,
      {rec::defaulted("changed", &Snapshot::changed), rec::defaulted("added", &Snapshot::added),
       rec::defaulted("next", &Snapshot::next),
       rec::defaulted("kept", &Snapshot::kept).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Edits>) {
  static const rec::Kind k = rec::record<Edits>(
      "Edits", rec::unknown::skip,
      {rec::defaulted("changed", &Edits::changed), rec::defaulted("added", &Edits::added),
       rec::defaulted("next", &Edits::next), rec::defaulted("kept", &Edits::kept),
       rec::defaulted("undo", &Edits::undo), rec::defaulted("redo", &Edits::redo)});
  return k;
}

const rec::Kind& describe(rec::Of<Placed>) {
  static const rec::Kind k = rec::record<Placed>(
      "Placed", rec::unknown::skip,
      {rec::required("key", &Placed::key), rec::required("sound", &Placed::sound),
       rec::required("role", &Placed::role), rec::required("auto", &Placed::auto_),
       rec::required("word", &Placed::word), rec::required("at", &Placed::at),
       rec::required("start", &Placed::start), rec::required("skip", &Placed::skip),
       rec::required("len", &Placed::len), rec::required("fade_in", &Placed::fade_in),
       rec::required("gain_db", &Placed::gain_db), rec::required("volume_db", &Placed::volume_db),
       rec::required("muted", &Placed::muted), rec::required("head", &Placed::head),
       rec::required("lane", &Placed::lane), rec::required("linked", &Placed::linked)});
  return k;
}

}  // namespace vx_jobs::sounds

namespace vx_jobs::sounds::op {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<LibraryOp>) {
  static const rec::Kind k = rec::tagged<LibraryOp>(
      "LibraryOp", rec::tagging::internal("op"),
      {rec::fields("set_role", "SetRole"), rec::fields("rename", "Rename"),
       rec::fields("remove", "Remove"), rec::fields("set_default", "SetDefault")});
  return k;
}

const rec::Kind& describe(rec::Of<EditOp>) {
  static const rec::Kind k = rec::tagged<EditOp>(
      "EditOp", rec::tagging::internal("op"),
      {rec::fields("move", "Move"), rec::fields("delete", "Delete"), rec::fields("swap", "Swap"),
       rec::fields("add", "Add"), rec::fields("trim", "Trim"), rec::fields("link", "Link"),
       rec::fields("volume", "Volume"), rec::unit("reset", "Reset"), rec::unit("undo", "Undo"),
       rec::unit("redo", "Redo")});
  return k;
}

const rec::Kind& describe(rec::Of<Move>) {
  static const rec::Kind k = rec::record<Move>(
      "Move", rec::unknown::skip,
      {rec::required("key", &Move::key), rec::defaulted("at", &Move::at).omit_none(),
       rec::defaulted("start", &Move::start).omit_none(),
       rec::defaulted("lane", &Move::lane).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Delete>) {
  static const rec::Kind k =
      rec::record<Delete>("Delete", rec::unknown::skip, {rec::required("key", &Delete::key)});
  return k;
}

const rec::Kind& describe(rec::Of<Swap>) {
  static const rec::Kind k =
      rec::record<Swap>("Swap", rec::unknown::skip,
                        {rec::required("key", &Swap::key), rec::required("sound", &Swap::sound)});
  return k;
}

const rec::Kind& describe(rec::Of<Add>) {
  static const rec::Kind k =
      rec::record<Add>("Add", rec::unknown::skip,
                       {rec::required("sound", &Add::sound), rec::required("at", &Add::at),
                        rec::defaulted("lane", &Add::lane).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Trim>) {
  static const rec::Kind k =
      rec::record<Trim>("Trim", rec::unknown::skip,
                        {rec::required("key", &Trim::key), rec::required("start", &Trim::start),
                         rec::required("end", &Trim::end)});
  return k;
}

const rec::Kind& describe(rec::Of<Link>) {
  static const rec::Kind k =
      rec::record<Link>("Link", rec::unknown::skip,
                        {rec::required("key", &Link::key), rec::required("linked", &Link::linked)});
  return k;
}

const rec::Kind& describe(rec::Of<Volume>) {
  static const rec::Kind k = rec::record<Volume>(
      "Volume", rec::unknown::skip,
      {rec::required("key", &Volume::key), rec::required("volume_db", &Volume::volume_db),
       rec::required("muted", &Volume::muted)});
  return k;
}

const rec::Kind& describe(rec::Of<SetRole>) {
  static const rec::Kind k = rec::record<SetRole>(
      "SetRole", rec::unknown::skip,
      {rec::required("id", &SetRole::id), rec::required("role", &SetRole::role)});
  return k;
}

const rec::Kind& describe(rec::Of<Rename>) {
  static const rec::Kind k =
      rec::record<Rename>("Rename", rec::unknown::skip,
                          {rec::required("id", &Rename::id), rec::required("name", &Rename::name)});
  return k;
}

const rec::Kind& describe(rec::Of<Remove>) {
  static const rec::Kind k =
      rec::record<Remove>("Remove", rec::unknown::skip, {rec::required("id", &Remove::id)});
  return k;
}

const rec::Kind& describe(rec::Of<SetDefault>) {
  static const rec::Kind k = rec::record<SetDefault>(
      "SetDefault", rec::unknown::skip,
      {rec::required("role", &SetDefault::role), rec::required("id", &SetDefault::id)});
  return k;
}

}  // namespace vx_jobs::sounds::op
