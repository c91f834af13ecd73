// Approvals against the plan key, and saving an approved edit as a labelled
// sample of the evaluation corpus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_app/edits/approve.hpp"
#include "vx_app/edits/approve_json.hpp"
#include "vx_core/json.hpp"

namespace approve_test {

using namespace vx_app::approve;
namespace fs = std::filesystem;
namespace plan = vx_core::schema::plan;
using vx_core::schema::transcript::Word;

Word word(std::string text, std::string punct, std::int64_t start, std::int64_t end) {
  Word w;
  w.text = std::move(text);
  w.punct = std::move(punct);
  w.start = {start};
  w.end = {end};
  return w;
}

plan::Cut cut(plan::CutLabel label, std::uint32_t first, std::uint32_t last, bool enabled = true) {
  plan::Cut c;
  c.label = label;
  c.word_range = plan::WordRange{first, last};
  c.enabled = enabled;
  return c;
}

const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(Approval, FollowsThePlanKey) {
  recs::TempDir dir;
  const fs::path review = dir.path() / "job" / "review";
  EXPECT_FALSE(is_approved(review, "k1"));
  ASSERT_TRUE(set_approved(review, "k1"));
  EXPECT_EQ(recs::read_file(review / "approval.json"), R"({"plan_key":"k1"})");
  EXPECT_TRUE(is_approved(review, "k1"));
  for (const char* other : {"k1 ", "K1", "k2"}) EXPECT_FALSE(is_approved(review, other)) << other;
  ASSERT_TRUE(set_approved(review, "k2"));
  EXPECT_TRUE(is_approved(review, "k2"));
  EXPECT_FALSE(is_approved(review, "k1"));
  for (const char* text : {R"({"plan_key":"k1","note":1})", "{}", "", R"({"plan_key":"k1"} x)"}) {
    recs::write_file(review / "approval.json", text);
    EXPECT_EQ(is_approved(review, "k1"), std::string_view(text).starts_with(R"({"plan_key":"k1",)"))
        << text;
  }
  ASSERT_TRUE(set_approved(review, std::nullopt));
  ASSERT_TRUE(set_approved(review, std::nullopt));
  EXPECT_FALSE(fs::exists(review / "approval.json"));

  recs::write_file(dir.path() / "plain", "");
  auto refused = set_approved(dir.path() / "plain" / "review", "k1");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("saving approval: ")) << refused.error();
}

TEST(CorpusLabels, BuiltFromTheApprovedPlan) {
  plan::EditPlan p;
  p.keeps = {{{0}, {48000}, 0, 0}, {{96000}, {144000}, 0, 0}};
  p.cuts = {cut(plan::CutLabel::Retake, 2, 3),       cut(plan::CutLabel::Pause, 0, 0),
            cut(plan::CutLabel::Filler, 0, 0),       cut(plan::CutLabel::Retake, 2, 3),
            cut(plan::CutLabel::Stumble, 2, 3),      cut(plan::CutLabel::PreRoll, 1, 9),
            cut(plan::CutLabel::Filler, 1, 1, false)};
  p.cuts.push_back(plan::Cut{});  // no word range
  const std::vector<Word> words{word("so", ",", 0, 100), word("um", "", 200, 200),
                                word("yes", "!", 300, 400), word("no", "", 500, 600)};
  const CorpusLabel label = labels(p, &words, approval_notes(450, "abcdef0123456789"));
  EXPECT_EQ(recs::compact(label),
            R"({"approved_keeps":[[0,48000],[96000,144000]],"words_gt":[)"
            R"({"text":"so,","start":0,"end":100},{"text":"um","start":200,"end":201},)"
            R"({"text":"yes!","start":300,"end":400},{"text":"no","start":500,"end":600}],)"
            R"("retake_spans":[{"first_word":0,"last_word":0,"label":"filler"},)"
            R"({"first_word":2,"last_word":3,"label":"retake"},)"
            R"({"first_word":2,"last_word":3,"label":"stumble"}],)"
            R"("notes":"Approved in Vantrel 1.0.4 at the 450 ms pause cap (plan abcdef012345). )"
            R"(words_gt is the refined transcript: correct it before scoring."})");
  EXPECT_TRUE(label_errors("vx-1", label).empty());
  EXPECT_TRUE(labels(p, nullptr, "").retake_spans.empty());

  CorpusLabel bad = label;
  bad.approved_keeps = {{10, 10}, {5, 20}};
  bad.words_gt[1].end = 200;
  bad.words_gt[1].text = "u\"m\n";
  bad.retake_spans = {{3, 2, SpanLabel::Retake}, {0, 4, SpanLabel::Filler}};
  EXPECT_EQ(label_errors("vx-1", bad), (std::vector<std::string>{
                                           "vx-1: approved_keeps[0] is empty or reversed",
                                           "vx-1: approved_keeps[1] overlaps or is out of order",
                                           R"(vx-1: words_gt[1] "u\"m\n" has start >= end)",
                                           "vx-1: retake_spans[0] [3, 2] invalid for 4 words",
                                           "vx-1: retake_spans[1] [0, 4] invalid for 4 words",
                                       }));
}

TEST(CorpusLabels, SavedOncePerVideoInTheManifest) {
  recs::TempDir dir;
  const fs::path corpus = dir.path() / "corpus";
  vx_core::schema::media::VideoInfo video;
  video.avg_frame_rate = vx_core::rational::Rational::make(30000, 1001).value();
  video.hdr = vx_core::schema::media::Hdr::Hlg;
  video.is_vfr = true;
  LabelMedia media{"/v/talk.mov", kDigest, 96000,
                   48000,         &video,  vx_core::schema::speech::RoomClass::Noisy};
  CorpusLabel label;
  label.approved_keeps = {{0, 10}};
  label.notes = "n";
  auto saved = save_corpus_label(corpus, media, label);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, corpus / "labels" / "vx-0123456789ab.json");
  EXPECT_EQ(recs::read_file(*saved), recs::read_file(recs::golden("corpus_label.json")));
  const std::string line =
      R"({"id":"vx-0123456789ab","speaker_id":"unassigned","split":"tune","path":"/v/talk.mov",)"
      R"("blake3":")" +
      kDigest +
      R"(","duration_s":2.0,"fps":"30000/1001","sr":48000,"tags":["hdr","vfr","noisy"]})"
      "\n";
  EXPECT_EQ(recs::read_file(corpus / "manifest.jsonl"), line);

  // The same media again, its digest in upper case in the manifest: no new line.
  std::string digest_upper = kDigest;
  for (char& c : digest_upper)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  std::string upper = line;
  upper.replace(upper.find(kDigest), kDigest.size(), digest_upper);
  recs::write_file(corpus / "manifest.jsonl", "// header\n\n" + upper);
  ASSERT_TRUE(save_corpus_label(corpus, media, label));
  EXPECT_EQ(recs::read_file(corpus / "manifest.jsonl"), "// header\n\n" + upper);

  // No audio and no video information.
  LabelMedia bare{"/v/b.mov", "ff", 0, 48000, nullptr, std::nullopt};
  EXPECT_EQ(
      manifest_entry(bare),
      (ManifestEntry{
          "vx-ff", "unassigned", Split::Tune, "/v/b.mov", "ff", 0.0, std::nullopt, 48000, {}}));

  recs::write_file(corpus / "manifest.jsonl", "{\"id\":1}\n");
  auto unreadable = save_corpus_label(corpus, bare, label);
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("reading the corpus manifest: line 1: "))
      << unreadable.error();

  const fs::path fresh = dir.path() / "fresh";
  label.approved_keeps = {{0, 10}, {5, 20}};
  EXPECT_EQ(
      save_corpus_label(fresh, media, label).error(),
      "the label isn't valid: vx-0123456789ab: approved_keeps[1] overlaps or is out of order");
  EXPECT_FALSE(fs::exists(fresh));
}

}  // namespace approve_test
