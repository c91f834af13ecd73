#pragma once
// A look's timeline: the designed overlay (cards, blurred words, titles,
// B-roll pictures, a hook title, key moments, words behind the speaker) timed
// against the edit. The interface draws it from the look state; its compact
// text names the cached look layer, so equal timelines give equal keys and
// any changed element a new one.
//
// Times count in the timeline's `rate` units; word references are indices
// into the edit's word list; places and sizes are output pixels.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/record.hpp"
#include "vx_jobs/transform.hpp"

namespace vx_jobs::looks {

struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

struct Behind {
  std::string text;
  std::uint32_t word = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  double x = 0;
  double baseline = 0;
  double em = 0;
  double w = 0;
  std::uint8_t rows = 0;
  double pitch = 0;
  friend bool operator==(const Behind&, const Behind&) = default;
};

struct CardT {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::string shape;
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double r = 0;
  double rotation_deg = 0;  // left out of the text when exactly 0
  friend bool operator==(const CardT&, const CardT&) = default;
};

struct BlurT {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t word = 0;
  std::string text;
  std::string lead;
  std::vector<std::uint32_t> lead_words;
  friend bool operator==(const BlurT&, const BlurT&) = default;
};

struct TitleWord {
  std::string text;
  std::uint32_t word = 0;
  std::int64_t start = 0;
  friend bool operator==(const TitleWord&, const TitleWord&) = default;
};

struct TitleT {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::vector<TitleWord> words;
  friend bool operator==(const TitleT&, const TitleT&) = default;
};

struct BrollT {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t word = 0;
  std::optional<std::filesystem::path> file;
  bool photo = false;
  std::string name;
  friend bool operator==(const BrollT&, const BrollT&) = default;
};

struct HookTitle {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::string text;
  std::vector<std::uint32_t> words;
  friend bool operator==(const HookTitle&, const HookTitle&) = default;
};

struct KeyT {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t word = 0;
  std::string text;
  std::string kind;
  std::vector<std::uint32_t> words;
  std::optional<std::array<double, 4>> face;  // the face box, when one was found
  friend bool operator==(const KeyT&, const KeyT&) = default;
};

// A word the look shows itself between two output times: its caption stays
// quiet there, so the word is not on the frame twice.
struct Quiet {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t word = 0;
  friend bool operator==(const Quiet&, const Quiet&) = default;
};

struct Timeline {
  std::string version;
  std::string look;
  std::string accent;
  std::uint32_t rate = 0;
  std::array<std::int64_t, 2> fps{};
  std::uint64_t frames = 0;
  std::int64_t total = 0;
  std::vector<Behind> behind;
  std::vector<Span> outline;
  std::vector<CardT> cards;
  std::vector<BlurT> blurs;
  std::vector<TitleT> titles;
  std::vector<BrollT> brolls;
  std::optional<HookTitle> hook_title;
  std::vector<KeyT> keys;
  std::vector<Span> speaker_off;
  std::optional<std::array<std::uint32_t, 2>> frame;  // the output size, when set
  std::map<std::string, transform::Place> places;     // by place name
  std::vector<Span> on;
  friend bool operator==(const Timeline&, const Timeline&) = default;

  // The words behind the speaker, blurred (with their lead words), in
  // titles, in the hook title and in keys, each over its item's span, in
  // that order. A key made without its word silences nothing.
  std::vector<Quiet> quiet() const;
};

// The key of the cached look layer: the BLAKE3 digest (64 hexadecimal
// digits) of "looks-v6" and the timeline's compact text; fails only for a
// B-roll file whose path is not valid UTF-8.
std::expected<std::string, vx_core::record::Error> layer_key(const Timeline& timeline);

// The built-in looks: whether a text is one of their ids (exactly, case
// kept), and the display name of one (empty for any other text).
bool is_look(std::string_view id);
std::string name(std::string_view id);

}  // namespace vx_jobs::looks
