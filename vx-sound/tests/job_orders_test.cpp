#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vx_sound/job_orders.hpp"
#include "vx_layers/logo_motion.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_sound/sounds.hpp"

namespace job_orders_test {

// Each element is (start, key, word); the word tells equal elements apart
// so that the test sees whether they kept their order.
struct Row {
  std::int64_t start;
  std::string key;
  std::uint32_t word;
};
const std::vector<Row> kRows{
    {300, "b", 0},      {100, "zoom-2", 1},  {100, "Zoom-1", 2}, {-5, "x", 3},
    {100, "zoom-2", 4}, {100, "zoom-10", 5}, {300, "a", 6},
};
// Bytes, not letters: "Z" sorts before "z", "zoom-10" before "zoom-2".
const std::vector<std::uint32_t> kSorted{3, 2, 5, 1, 4, 6, 0};

template <class T>
std::vector<std::uint32_t> sorted_words(bool (*order)(const T&, const T&)) {
  std::vector<T> list;
  for (const Row& r : kRows) {
    T t;
    t.start = r.start;
    t.key = r.key;
    t.word = r.word;
    list.push_back(t);
  }
  std::stable_sort(list.begin(), list.end(), order);
  std::vector<std::uint32_t> words;
  for (const T& t : list) words.push_back(t.word);
  return words;
}

TEST(JobOrders, ZoomsAndPlacedSoundsGoByStartThenKeyBytesKeepingTies) {
  EXPECT_EQ(sorted_words<vx_jobs::motion::Zoom>(&vx_jobs::motion::zoom_order), kSorted);
  EXPECT_EQ(sorted_words<vx_jobs::sounds::Placed>(&vx_jobs::sounds::placed_sound_order), kSorted);
}

TEST(JobOrders, TheEntranceCatalogueGivesOneLinePerEntranceInOrder) {
  std::string block;
  for (const auto& entry : vx_motion::logo_motion::catalogue())
    block += vx_jobs::logo_motion::entrance_catalogue_line(entry);
  EXPECT_EQ(block,
            "- wipe: revealed from one side to the other (from: left, right, top or bottom)\n"
            "- write: written out stroke by stroke like a pen, as if spelled out (only for a logo "
            "with letters or line strokes)\n"
            "- outline: its outline traced by a pen, then filled in (only for a logo of solid "
            "shapes)\n"
            "- slide: slides in from one side while fading in (from: left, right, top or bottom)\n"
            "- pop: grows from nothing at its centre; with the bounce easing it overshoots and "
            "settles\n"
            "- fade: fades in where it rests\n"
            "- zoom: shrinks into place from larger while fading in\n"
            "- rise: rises a little into place out of a soft blur\n");
}

}  // namespace job_orders_test
