// The keys that name what a place belongs to: read, written back, and
// refused with the key as given.

#include <gtest/gtest.h>

#include "vx_layers/transform_element.hpp"

namespace transform_element_test {

using vx_jobs::transform::Element;

TEST(ElementKey, ReadAndWrittenBack) {
  struct Case {
    const char* key;
    const char* written;  // the key as written back
  };
  const Case cases[] = {
      {"layer:12", "layer:12"},
      {"graphic:+7", "graphic:7"},
      {"main:+3", "main:3"},
      {"main:-0", "main:0"},
      {"main", "main"},
      {"captions", "captions"},
      {"speaker", "speaker"},
      {"explainer_slide", "explainer_slide"},
      {"broll:2", "broll:2"},
      {"reel_chip:0", "reel_chip:0"},
      {"look:title:4", "look:title:4"},
      {"photo:18446744073709551615", "photo:18446744073709551615"},
  };
  for (const auto& c : cases) {
    auto element = Element::parse(c.key);
    ASSERT_TRUE(element) << c.key << ": " << element.error();
    EXPECT_EQ(element->key(), c.written) << c.key;
    EXPECT_EQ(Element::parse(element->key()), element) << c.key;
  }
}

TEST(ElementKey, RefusedKeys) {
  struct Case {
    const char* key;
    const char* message;
  };
  const Case cases[] = {
      {"main:-1", "not a clip: main:-1"},
      {"main:x", "not a clip: main:x"},
      {"layer:1a", "not an item: layer:1a"},
      {"layer:", "not an item: layer:"},
      {"broll:4294967296", "not an item: broll:4294967296"},
      {"look:title:x", "not an item: look:title:x"},
      {"Main", "nothing to place called Main"},
      {"look:nope:title:1", "nothing to place called look:nope:title:1"},
      {"cards:1", "nothing to place called cards:1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Element::parse(c.key).error(), c.message) << c.key;
}

}  // namespace transform_element_test
