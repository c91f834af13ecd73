// Export outcomes, the caption-frames index and answer, the
// leave-out check and the file-name template check.

#include <gtest/gtest.h>

#include "record_support.hpp"
#include "vx_export/export_json.hpp"

namespace export_test {

using namespace vx_jobs::export_;
using recs::compact;

TEST(ExportOutcome, WrittenWithEveryKey) {
  ExportOutcome made{
      ExportKind::Social,           true,        "/Users/ana/out/talk P_1080x1920.mp4", "Exported.",
      {"The music was cut short."}, std::nullopt};
  EXPECT_EQ(
      recs::tree_text(made),
      R"({"fallback_for":null,"kind":"social","message":"Exported.","ok":true,)"
      R"("path":"/Users/ana/out/talk P_1080x1920.mp4","warnings":["The music was cut short."]})");
  ExportOutcome fallback{ExportKind::Smart,      false, std::nullopt,
                         "Smart render failed.", {},    ExportKind::Prores};
  EXPECT_EQ(compact(fallback),
            R"({"kind":"smart","ok":false,"path":null,"message":"Smart render failed.",)"
            R"("warnings":[],"fallback_for":"prores"})");
  EXPECT_EQ(recs::ok<ExportOutcome>(compact(fallback)), fallback);

  ExportOutcome bad = made;
  bad.path = std::filesystem::path("/tmp/\xFF.mp4");
  auto v = vx_core::json::to_value(bad);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message, "path contains invalid UTF-8 characters");
}

TEST(FramesIndex, AnswersAndRoundTrip) {
  FramesIndex index{3,
                    "ab12",
                    {30000, 1001},
                    1080,
                    1920,
                    900,
                    {{0, 299, "run-0.bin"}, {300, 599, std::nullopt}},
                    {{600, 899}}};
  auto text = compact(index);
  EXPECT_EQ(text + "\n", recs::read_file(recs::golden("frames_index.json")));
  EXPECT_EQ(recs::ok<FramesIndex>(text), index);
  EXPECT_EQ(recs::err<FramesIndex>(R"({"version":3})"), "missing field `key`");

  auto answer = frames_answer(index);
  EXPECT_EQ(answer.find("status")->as_string(), "partial");
  EXPECT_EQ(answer.as_object().size(), 9u);
  index.pending.clear();
  EXPECT_EQ(frames_answer(index).find("status")->as_string(), "ready");
  EXPECT_EQ(frames_answer(index).find("pending")->as_array().size(), 0u);
  EXPECT_EQ(frames_none(), recs::tree(R"({"status":"none"})"));
  EXPECT_EQ(frames_waiting("The transcript isn't ready yet."),
            recs::tree(R"({"status":"waiting","reason":"The transcript isn't ready yet."})"));
}

TEST(ExportNames, TemplateCheck) {
  const std::string needs = "the file name template needs {title} or {name}";
  const std::string chars = "the file name template can't contain / \\ or : or start with a dot";
  const std::string field =
      "unknown {\xE2\x80\xA6} field in the file name template; use {title}, {name}, {mode}, "
      "{preset} or {date}";
  struct Case {
    std::string tmpl;
    std::string want;
  } cases[] = {
      {"{title}", ""},
      {"{name}_{mode}", ""},
      {"{name} {mode} {date}", ""},
      {"{titel}", needs},
      {"", needs},
      {"{title}/x", chars},
      {"{title}:x", chars},
      {"a\\{name}", chars},
      {".{title}", chars},
      {" .{title}", chars},
      {"\xE2\x80\x83.{title}", chars},
      {std::string("{title}\0", 8), chars},
      {"{title} {size}", field},
      {"{title}}", field},
      {"{ti{title}tle}", field},
  };
  for (const auto& c : cases) {
    auto r = check_template(c.tmpl);
    EXPECT_EQ(r ? "" : r.error(), c.want) << c.tmpl;
  }
}

}  // namespace export_test
