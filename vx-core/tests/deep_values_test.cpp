// Value trees built in code can nest far deeper than any text the reader
// takes: reading, writing, copying, comparing and dropping them must neither
// overflow the stack nor produce text that cannot be read back.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "sample_records.hpp"
#include "vx_core/json.hpp"

namespace deep_values_test {

using vx_core::json::Value;

constexpr int kDeep = 100'000;

// `levels` arrays (or single-key objects) inside one another around a 1.
Value nested(int levels, bool objects) {
  Value v(1);
  for (int i = 0; i < levels; ++i) {
    if (objects) {
      vx_core::json::Object o;
      o.emplace("a", std::move(v));
      v = Value(std::move(o));
    } else {
      vx_core::json::Array a;
      a.push_back(std::move(v));
      v = Value(std::move(a));
    }
  }
  return v;
}

// How many containers a value nests, counted without recursion.
int depth_of(const Value* v) {
  int n = 0;
  for (;;) {
    if (v->is_array() && !v->as_array().empty())
      v = &v->as_array().front();
    else if (v->is_object() && !v->as_object().empty())
      v = &v->as_object().begin()->second;
    else
      return n + (v->is_array() || v->is_object() ? 1 : 0);
    ++n;
  }
}

struct Holder {  // a record around any JSON value
  Value any;
};

std::string failure(const auto& result) {
  return result ? std::string("ok") : result.error().message;
}

const vx_core::record::Kind& describe(vx_core::record::Of<Holder>) {
  using namespace vx_core::record;
  static const Kind k = record<Holder>("Holder", unknown::reject, {required("any", &Holder::any)});
  return k;
}

TEST(DeepValues, TreesBeyondTheReadersAllowanceFailCleanly) {
  namespace json = vx_core::json;
  for (bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    Value deep = nested(kDeep, objects);
    Holder held{nested(kDeep, objects)};

    EXPECT_EQ(failure(json::from_value<Value>(deep)), "recursion limit exceeded");
    if (!objects) {
      EXPECT_EQ(failure(json::from_value<sample::Deep>(deep)), "recursion limit exceeded");
    }
    EXPECT_EQ(failure(json::to_json(deep)), "recursion limit exceeded");
    EXPECT_EQ(failure(json::to_json(deep, json::Layout::Compact)), "recursion limit exceeded");
    EXPECT_EQ(failure(json::to_json(held)), "recursion limit exceeded");
    EXPECT_EQ(failure(json::to_value(deep)), "recursion limit exceeded");
    EXPECT_EQ(failure(json::to_value(held)), "recursion limit exceeded");

    // Unknown members a record keeps are held to the same allowance.
    sample::Entry kept{"n", {}, {}};
    kept.extra.emplace("deep", nested(kDeep, objects));
    EXPECT_EQ(failure(json::to_json(kept)), "recursion limit exceeded");
    EXPECT_EQ(failure(json::to_value(kept)), "recursion limit exceeded");
    vx_core::json::Object members;
    members.emplace("name", Value("n"));
    members.emplace("deep", nested(kDeep, objects));
    EXPECT_EQ(failure(json::from_value<sample::Entry>(Value(std::move(members)))),
              "recursion limit exceeded");

    // The untyped writer cannot fail: it writes the whole tree, without recursion.
    EXPECT_EQ(json::write(deep, json::Layout::Compact).size(),
              static_cast<std::size_t>(kDeep) * (objects ? 6 : 2) + 1);

    Value copy = deep;
    EXPECT_EQ(depth_of(&copy), kDeep);
    EXPECT_TRUE(copy == deep);
    copy = nested(kDeep, !objects);
    EXPECT_FALSE(copy == deep);
    Value moved = std::move(deep);
    EXPECT_EQ(depth_of(&moved), kDeep);
  }
}

TEST(DeepValues, TheAllowanceMatchesTheTextReader) {
  namespace json = vx_core::json;
  // 127 levels read and write back; 128 do not, as in text.
  for (bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    Value most = nested(127, objects);
    auto text = json::to_json(most, json::Layout::Compact);
    ASSERT_TRUE(text);
    EXPECT_TRUE(json::parse(*text));
    EXPECT_TRUE(json::from_value<Value>(most));
    EXPECT_TRUE(json::to_value(most));
    Value over = nested(128, objects);
    EXPECT_FALSE(json::parse(json::write(over, json::Layout::Compact)));
    EXPECT_EQ(failure(json::to_json(over)), "recursion limit exceeded");
    EXPECT_EQ(failure(json::from_value<Value>(over)), "recursion limit exceeded");
  }
  // A record nests its own levels around the value it holds.
  Holder held{nested(126, false)};
  EXPECT_TRUE(json::to_json(held));
  held.any = nested(127, false);
  EXPECT_EQ(failure(json::to_json(held)), "recursion limit exceeded");
  EXPECT_EQ(failure(json::to_value(held)), "recursion limit exceeded");
}

TEST(DeepValues, RecursiveRecordsAreBoundedWhenWritten) {
  namespace json = vx_core::json;
  sample::Deep d;
  for (int i = 0; i < 1000; ++i) {
    sample::Deep outer;
    outer.children.push_back(std::move(d));
    d = std::move(outer);
  }
  EXPECT_EQ(failure(json::to_json(d)), "recursion limit exceeded");
  EXPECT_EQ(failure(json::to_json(d, json::Layout::Compact)), "recursion limit exceeded");
  EXPECT_EQ(failure(json::to_value(d)), "recursion limit exceeded");
}

}  // namespace deep_values_test
