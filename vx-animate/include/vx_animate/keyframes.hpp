#pragma once
// Keyframe tracks of one numeric property: keys holding a value at a time,
// each easing on to the next.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vx_animate::keyframes {

enum class KeyEase : std::uint8_t { Linear, EaseIn, EaseOut, EaseInOut, Hold };

struct Key {
  // On the time line of the record that holds the track.
  std::int64_t at = 0;
  double value = 0;
  KeyEase ease = KeyEase::EaseInOut;
  friend bool operator==(const Key&, const Key&) = default;
};

// Readers keep the keys as given, out of order and repeated times included;
// `normalized` makes the ordered track the evaluation expects.
struct Track {
  std::vector<Key> keys;
  friend bool operator==(const Track&, const Track&) = default;
};

// The eased progress for a linear progress f in 0..1.
double eased(KeyEase ease, double f);

// The keys sorted by time (stable), one per time: a later key with the same
// time replaces the earlier one's value and easing.
Track normalized(std::vector<Key> keys);

// Where a key at `at` stands in an ordered track: its index when one has
// that time, else the index at which it would be inserted.
struct Lookup {
  bool found = false;
  std::size_t index = 0;
  friend bool operator==(const Lookup&, const Lookup&) = default;
};
Lookup find_key(const Track& t, std::int64_t at);

// The track's value at time `at`; none for a track without keys. Before the
// first key the first value holds, from the last key on the last value;
// between two keys the earlier key's easing leads on to the later one.
std::optional<double> value_at(const Track& t, std::int64_t at);

}  // namespace vx_animate::keyframes
