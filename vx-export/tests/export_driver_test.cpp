// The order, fall-backs, cancellation and closing pass of one export, with
// the output steps standing in for their writers and renderers.

#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_export/export_driver.hpp"

namespace export_driver_test {

namespace ex = vx_jobs::export_;
namespace fs = std::filesystem;
using ex::ExportKind;

class ExportDriver : public support::TempDir {
 protected:
  ex::ExportRequest request(std::vector<ExportKind> kinds) {
    ex::ExportRequest r;
    r.title = "Launch";
    r.kinds = std::move(kinds);
    r.folder = dir_ / "out";
    return r;
  }
  // Steps that succeed, log what ran, and write nothing.
  ex::ExportSteps steps() {
    ex::ExportSteps s;
    s.capcut = [this]() -> std::expected<ex::ExportOutcome, std::string> {
      ran_.push_back("capcut");
      return ex::ExportOutcome{ExportKind::Capcut, true, dir_ / "draft", "Draft made.", {}, {}};
    };
    s.timeline = [this](ExportKind k) {
      ran_.push_back(ex::mode_word(k, 0, 0));
      return ex::ExportOutcome{k, true, dir_ / "out" / "t", "Timeline made.", {}, {}};
    };
    s.video = [this](ExportKind k, const std::function<void(double)>& report) {
      report(0.5);
      ran_.push_back(ex::mode_word(k, 1080, 1920));
      return ex::ExportOutcome{k, true, dir_ / "out" / "v", "Video made.", {}, {}};
    };
    return s;
  }
  std::vector<ex::ExportOutcome> run(const ex::ExportRequest& r, const ex::ExportSteps& s,
                                     const vx_media::sidecar::CancelToken* cancel = nullptr) {
    return ex::run_export(
        r, "/videos/talk.mov", dir_ / "cache", dir_ / "work", cancel,
        [this](ExportKind k, double f) {
          progress_.push_back(ex::mode_word(k, 0, 0) + "@" + std::to_string(f));
        },
        s);
  }
  static std::vector<ExportKind> kinds_of(const std::vector<ex::ExportOutcome>& outcomes) {
    std::vector<ExportKind> out;
    for (const auto& o : outcomes) out.push_back(o.kind);
    return out;
  }
  std::vector<std::string> ran_;
  std::vector<std::string> progress_;
};

TEST_F(ExportDriver, TimelinesInTheirFixedOrderThenVideosInTheUsersOrder) {
  auto outcomes = run(request({ExportKind::Social, ExportKind::Edl, ExportKind::Prores,
                               ExportKind::Fcpxml, ExportKind::Capcut}),
                      steps());
  EXPECT_EQ(kinds_of(outcomes),
            (std::vector{ExportKind::Capcut, ExportKind::Fcpxml, ExportKind::Edl,
                         ExportKind::Social, ExportKind::Prores}));
  EXPECT_EQ(ran_, (std::vector<std::string>{"capcut", "FCP", "EDL", "P_1080x1920", "I"}));
  EXPECT_EQ(progress_, (std::vector<std::string>{"CapCut@0.000000", "CapCut@1.000000",
                                                 "FCP@0.000000", "FCP@1.000000", "EDL@0.000000",
                                                 "EDL@1.000000", "P_0x0@0.500000", "I@0.500000"}));
}

TEST_F(ExportDriver, AFailedCapCutDraftFallsBackToProResAndSaysHowThatWent) {
  struct Case {
    bool prores_ok;
    std::string message;
  };
  const std::vector<Case> cases = {
      {true,
       "Couldn't write the CapCut draft (no drafts folder). Exported ProRes instead. Video made."},
      {false,
       "Couldn't write the CapCut draft (no drafts folder). ProRes couldn't be exported either: "
       "the disk is full."},
  };
  for (const Case& c : cases) {
    auto s = steps();
    s.capcut = []() -> std::expected<ex::ExportOutcome, std::string> {
      return std::unexpected("no drafts folder");
    };
    s.video = [&](ExportKind k, const std::function<void(double)>&) {
      return c.prores_ok ? ex::ExportOutcome{k, true, dir_ / "v.mov", "Video made.", {}, {}}
                         : ex::ExportOutcome{k, false, std::nullopt, "the disk is full.", {}, {}};
    };
    auto outcomes = run(request({ExportKind::Capcut, ExportKind::Edl}), s);
    ASSERT_EQ(kinds_of(outcomes), (std::vector{ExportKind::Edl, ExportKind::Prores}));
    EXPECT_EQ(outcomes[1].ok, c.prores_ok);
    EXPECT_EQ(outcomes[1].fallback_for, ExportKind::Capcut);
    EXPECT_EQ(outcomes[1].message, c.message);
  }
}

TEST_F(ExportDriver, EveryKindFailsAloneWhenTheFolderOrTheUserSaysSo) {
  auto kinds = std::vector{ExportKind::Capcut, ExportKind::Social};
  auto inside = request(kinds);
  inside.folder = dir_ / "cache" / "job";
  fs::create_directories(dir_ / "cache");
  auto refused = run(inside, steps());
  vx_media::sidecar::CancelToken cancel;
  cancel.cancel();
  auto stopped = run(request(kinds), steps(), &cancel);
  for (const auto& [outcomes, message] :
       {std::pair{refused, std::string("Choose an export folder outside Vantrel's cache.")},
        std::pair{stopped, std::string("Export stopped.")}}) {
    ASSERT_EQ(kinds_of(outcomes), kinds);
    for (const auto& o : outcomes) {
      EXPECT_FALSE(o.ok);
      EXPECT_EQ(o.message, message);
      EXPECT_FALSE(o.path);
    }
  }
  EXPECT_TRUE(ran_.empty());
  EXPECT_FALSE(fs::exists(dir_ / "cache" / "job"));
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(ExportDriver, ClosingPassWritesTheCaptionsOnceAndNamesWhatTimelinesLeaveOut) {
  auto s = steps();
  s.captions_srt = "1\n00:00:00,000 --> 00:00:01,000\nHello\n";
  s.social_warnings = {"The hook's cut-out was skipped."};
  s.portrait_blur = true;
  s.main_keyframes = true;
  support::write(dir_ / "work" / "final_audio.wav", "RIFF");
  auto outcomes = run(request({ExportKind::Social, ExportKind::Otio, ExportKind::Prores}), s);
  ASSERT_EQ(outcomes.size(), 3u);
  fs::path srt = dir_ / "out" / "Launch.srt";
  EXPECT_EQ(support::read(srt), *s.captions_srt);
  for (const auto& o : outcomes)
    EXPECT_TRUE(o.message.ends_with(" Captions: " + srt.string() + "."));
  EXPECT_EQ(outcomes[0].warnings.size(), 2u);  // the timeline: blur and keyframes
  EXPECT_EQ(outcomes[1].warnings, s.social_warnings);
  EXPECT_TRUE(outcomes[2].warnings.empty());
  EXPECT_FALSE(fs::exists(dir_ / "work" / "final_audio.wav"));

  // No captions prepared: no file and no suffix.
  auto plain = run(request({ExportKind::Prores}), steps());
  EXPECT_EQ(plain[0].message, "Video made.");
  EXPECT_FALSE(fs::exists(dir_ / "out" / "Launch (2).srt"));
}

TEST(ExportAccent, OnlyAHashAndSixHexDigitsCount) {
  EXPECT_EQ(ex::usable_accent("#A0b1C2"), "#A0b1C2");
  for (const char* bad : {"A0B1C2", "#A0B1C", "#A0B1C2F", "#A0B1CG", ""})
    EXPECT_FALSE(ex::usable_accent(std::string(bad))) << bad;
  EXPECT_FALSE(ex::usable_accent(std::nullopt));
}

}  // namespace export_driver_test
