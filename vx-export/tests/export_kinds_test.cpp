// The kinds an export still has to make and the failed outcomes it reports.

#include <gtest/gtest.h>

#include "vx_export/export_kinds.hpp"
#include "vx_media/decode.hpp"

namespace export_kinds_test {

using vx_jobs::export_::ExportKind;
using vx_jobs::export_::ExportOutcome;
using vx_jobs::export_::FailedStep;
using Kinds = std::vector<ExportKind>;

TEST(ExportKinds, VideoKindsKeepTheirOrder) {
  struct Case {
    Kinds kinds;
    Kinds video;
  } cases[] = {
      {{}, {}},
      {{ExportKind::Fcpxml, ExportKind::Capcut}, {}},
      {{ExportKind::Smart, ExportKind::Otio, ExportKind::Prores},
       {ExportKind::Smart, ExportKind::Prores}},
      {{ExportKind::SocialHevc, ExportKind::Fcpxml113, ExportKind::SourceCodec, ExportKind::Social},
       {ExportKind::SocialHevc, ExportKind::SourceCodec, ExportKind::Social}},
  };
  for (const auto& c : cases) EXPECT_EQ(vx_jobs::export_::video_kinds(c.kinds), c.video);
}

TEST(ExportKinds, CapcutIsDroppedEverywhere) {
  struct Case {
    Kinds kinds;
    Kinds left;
  } cases[] = {
      {{ExportKind::Edl, ExportKind::Smart}, {ExportKind::Edl, ExportKind::Smart}},
      {{ExportKind::Capcut, ExportKind::Capcut}, {}},
      {{ExportKind::Capcut, ExportKind::Otio, ExportKind::Capcut, ExportKind::Prores},
       {ExportKind::Otio, ExportKind::Prores}},
  };
  for (auto c : cases) {
    vx_jobs::export_::drop_capcut_kind(c.kinds);
    EXPECT_EQ(c.kinds, c.left);
  }
}

TEST(ExportKinds, FailedOutcomesOnePerKind) {
  const Kinds kinds = {ExportKind::Social, ExportKind::Capcut, ExportKind::Social};
  struct Case {
    std::vector<ExportOutcome> got;
    std::string message;
  } cases[] = {
      {vx_jobs::export_::outcomes_with_message(kinds,
                                               "Choose an export folder outside Vantrel's cache."),
       "Choose an export folder outside Vantrel's cache."},
      {vx_jobs::export_::outcomes_stopped(kinds), "Export stopped."},
      {vx_jobs::export_::outcomes_failed(kinds, FailedStep::MergedPicture, "no font"),
       "A merged clip's picture couldn't be drawn: no font"},
      {vx_jobs::export_::outcomes_failed(kinds, FailedStep::MergedClip, "no font"),
       "A merged clip couldn't be drawn: no font"},
      {vx_jobs::export_::outcomes_failed(kinds, FailedStep::LayerTransition, "no font"),
       "A transition between layer items couldn't be drawn: no font"},
      {vx_jobs::export_::outcomes_failed(kinds, FailedStep::MergedClipsForEditors, "no font"),
       "The merged clips couldn't be drawn for the editor: no font"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.got.size(), kinds.size()) << c.message;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      ExportOutcome want;
      want.kind = kinds[i];
      want.message = c.message;
      EXPECT_EQ(c.got[i], want) << c.message;
    }
  }
  EXPECT_TRUE(vx_jobs::export_::outcomes_stopped({}).empty());
  EXPECT_TRUE(vx_jobs::export_::outcomes_failed({}, FailedStep::MergedClip, "x").empty());
}

TEST(ExportKinds, OnlyTheSilentStandInIsDropped) {
  vx_core::schema::media::AudioInfo real;
  real.index = 1;
  real.codec = "aac";
  vx_core::schema::media::AudioInfo silent;
  silent.index = vx_media::decode::kSilentIndex;
  silent.codec = "silence";
  vx_core::schema::media::AudioInfo indexed = silent;  // a real stream's codec named so
  indexed.index = 2;
  std::vector<vx_core::schema::media::AudioInfo> audio = {silent, real, indexed, silent};
  vx_jobs::export_::drop_silent_substitute(audio);
  EXPECT_EQ(audio, (std::vector<vx_core::schema::media::AudioInfo>{real, indexed}));
}

TEST(ExportKinds, EveryKindHasItsFixedLabel) {
  const std::pair<ExportKind, std::string_view> labels[] = {
      {ExportKind::Prores, "ProRes 422 HQ"},
      {ExportKind::SourceCodec, "Source codec"},
      {ExportKind::Smart, "Smart render"},
      {ExportKind::Social,
       "1080\xC3\x97"
       "1920 social (H.264, lossy)"},
      {ExportKind::SocialHevc,
       "1080\xC3\x97"
       "1920 social (HEVC, lossy)"},
      {ExportKind::Fcpxml, "Final Cut Pro XML"},
      {ExportKind::Fcpxml113, "Final Cut Pro XML 1.13"},
      {ExportKind::PremiereXml, "Premiere / Resolve XML"},
      {ExportKind::ResolveXml, "DaVinci Resolve XML"},
      {ExportKind::Otio, "OpenTimelineIO"},
      {ExportKind::Edl, "CMX3600 EDL"},
      {ExportKind::Capcut, "CapCut draft"},
  };
  for (const auto& [kind, text] : labels) EXPECT_EQ(vx_jobs::export_::label(kind), text);
}

}  // namespace export_kinds_test
