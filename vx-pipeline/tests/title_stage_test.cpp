// The title stage and the timed title and retake steps: titles from the AI
// service, through the relay or from the file name, kept in the job folder
// until the kept words or the model change; the relay's retake decision with
// the built-in rules behind it.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "support.hpp"
#include "vx_pipeline/title_stage.hpp"

namespace title_stage_test {

namespace fs = std::filesystem;
namespace steps = vx_jobs::steps;
namespace title = vx_jobs::title;
using vx_retake::Label;

// The AI service's messages endpoint, answering every request with one title.
struct TitleService : vx_retake::client::JsonTransport {
  std::string title = "Fixing Old Bikes Fast";
  std::atomic<int> posts = 0;
  std::expected<vx_retake::client::JsonReply, std::string> post(
      std::string_view, const vx_retake::client::Headers&, std::string_view,
      vx_retake::client::Duration) override {
    ++posts;
    auto text = vx_core::json::write(vx_core::json::Value(vx_core::json::Object{{"title", title}}),
                                     vx_core::json::Layout::Compact);
    vx_core::json::Object answer{
        {"stop_reason", "end_turn"},
        {"content", vx_core::json::Array{vx_core::json::Value(
                        vx_core::json::Object{{"type", "text"}, {"text", text}})}}};
    return vx_retake::client::JsonReply{
        200, std::nullopt,
        vx_core::json::write(vx_core::json::Value(answer), vx_core::json::Layout::Compact)};
  }
};

struct Relay : vx_jobs::relay::RemoteAi {
  std::expected<std::optional<std::string>, std::string> titled;
  std::expected<vx_retake::RetakeResult, std::string> decided;
  int titles = 0;
  std::expected<std::optional<std::string>, std::string> title(std::string_view) override {
    ++titles;
    return titled;
  }
  std::expected<vx_retake::RetakeResult, std::string> cut(std::span<const vx_retake::WordView>,
                                                          bool) override {
    return decided;
  }
};

class TitleStage : public support::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    video_ = dir_ / "Bike repair.mp4";
    support::write(video_, "not really a video");
    analysis_.media.path = video_;
    analysis_.dir = vx_jobs::cache::JobDir::at(dir_ / "jobs" / "k");
    analysis_.track.source_rate = *vx_core::time::SampleRate::make(48000);
    analysis_.track.regions = {{vx_core::time::SampleTime{0}, vx_core::time::SampleTime{96000}}};
    for (std::uint32_t i = 0; i < 5; ++i) {
      vx_core::schema::transcript::Word w;
      w.i = i;
      w.text = "word" + std::to_string(i);
      transcript_.transcript.words.push_back(w);
    }
    transcript_.transcript.words[4].punct = ".";
    result_.ranges = {{0, 0, Label::Filler, ""}, {1, 4, Label::Content, ""}};
    ai_.api_key = "k";
    ai_.model = "model-a";
    ai_.url = "https://ai.invalid/v1/messages";
    ai_.transport = &service_;
    ai_.sleep = [](vx_retake::client::Duration) {};
  }

  fs::path video_;
  vx_jobs::analyze::Analysis analysis_{{}, {}, vx_jobs::cache::JobDir::at("/"), {}, {}};
  vx_jobs::transcribe::TranscriptFile transcript_;
  vx_retake::RetakeResult result_;
  TitleService service_;
  vx_retake::client::AiContext ai_;
};

TEST_F(TitleStage, KeptTextTakesTheKeptRangesToTheirLastWord) {
  EXPECT_EQ(title::kept_text(transcript_, result_), "word1 word2 word3 word4.");
  result_.ranges = {{0, 4, Label::Retake, ""}};
  EXPECT_EQ(title::kept_text(transcript_, result_), "");
}

TEST_F(TitleStage, WithoutAiTheFileNameStandsAndIsKept) {
  const auto file = title::title_stage_with(analysis_, transcript_, result_, nullptr, nullptr);
  EXPECT_EQ(file.title, "Bike repair");
  EXPECT_EQ(file.from, "filename");
  EXPECT_EQ(file.note, "no AI edit (local-only or not set up)");
  EXPECT_EQ(file.hash, title::title_key("word1 word2 word3 word4.", std::nullopt));
  EXPECT_EQ(
      support::read(dir_ / "jobs" / "k" / "title" / "title.json"),
      R"({"hash":")" + file.hash +
          R"x(","title":"Bike repair","from":"filename","note":"no AI edit (local-only or not set up)"})x");
  EXPECT_FALSE(title::would_ask(analysis_, transcript_, result_, std::nullopt));
  EXPECT_TRUE(title::would_ask(analysis_, transcript_, result_, "model-a"));
}

TEST_F(TitleStage, AskedOnceThenReusedUntilTheModelChanges) {
  const auto first = title::title_stage_with(analysis_, transcript_, result_, &ai_, nullptr);
  EXPECT_EQ(first.title, "Fixing Old Bikes Fast");
  EXPECT_EQ(first.from, "claude");
  EXPECT_EQ(first.note, std::nullopt);
  EXPECT_EQ(title::title_stage_with(analysis_, transcript_, result_, &ai_, nullptr), first);
  EXPECT_EQ(service_.posts, 1);
  EXPECT_FALSE(title::would_ask(analysis_, transcript_, result_, "model-a"));
  EXPECT_TRUE(title::would_ask(analysis_, transcript_, result_, "model-b"));

  // Every range cut: the kept text is empty, and the AI is still asked.
  result_.ranges = {{0, 4, Label::Retake, ""}};
  const auto empty = title::title_stage_with(analysis_, transcript_, result_, &ai_, nullptr);
  EXPECT_EQ(service_.posts, 1);  // "too few words" is decided before sending
  EXPECT_EQ(empty.note, "too few words to name");
  EXPECT_EQ(empty.title, "Bike repair");
}

TEST_F(TitleStage, RelayAnswersAndFailuresFallBackToTheFileName) {
  Relay relay;
  relay.titled = std::optional<std::string>("Relay Title Here");
  EXPECT_EQ(title::title_stage_with(analysis_, transcript_, result_, &ai_, &relay).title,
            "Relay Title Here");
  EXPECT_EQ(service_.posts, 0);

  fs::remove_all(dir_ / "jobs");
  relay.titled = std::optional<std::string>();
  auto none = title::title_stage_with(analysis_, transcript_, result_, &ai_, &relay);
  EXPECT_EQ(none.note, "too few words to name");
  EXPECT_EQ(none.from, "filename");

  fs::remove_all(dir_ / "jobs");
  relay.titled = std::unexpected(std::string("You've used this month's AI allowance."));
  auto failed = title::title_stage_with(analysis_, transcript_, result_, &ai_, &relay);
  EXPECT_EQ(failed.note, "You've used this month's AI allowance.");
  EXPECT_EQ(failed.title, "Bike repair");
}

TEST_F(TitleStage, PhotosAndSilentVideosAreNotAskedButKeyedByTheModel) {
  support::write(fs::path(video_.string() + ".photo.json"), "{}");
  auto photo = title::title_stage_with(analysis_, transcript_, result_, &ai_, nullptr);
  EXPECT_EQ(photo.note, "no AI edit (local-only or not set up)");
  EXPECT_EQ(photo.hash, title::title_key(title::kept_text(transcript_, result_), "model-a"));
  fs::remove(fs::path(video_.string() + ".photo.json"));

  fs::remove_all(dir_ / "jobs");
  analysis_.track.regions.clear();
  analysis_.track.noise_floor_db = -70.0;
  EXPECT_EQ(title::title_stage_with(analysis_, transcript_, result_, &ai_, nullptr).from,
            "filename");
  EXPECT_EQ(service_.posts, 0);
}

TEST_F(TitleStage, FileNameTitles) {
  const std::pair<fs::path, std::string> table[] = {
      {"/videos/.hidden", ".hidden"},
      {"/videos/talk.take2.mov", "talk.take2"},
      {"/", "Untitled"},
      {std::string("/videos/caf\xe9.mp4"), "caf\xef\xbf\xbd"},
  };
  for (const auto& [path, want] : table) {
    analysis_.media.path = path;
    EXPECT_EQ(title::filename_title(analysis_), want) << path;
  }
}

TEST(TimedSteps, TitleStepAsksNothingWithoutAiAccess) {
  Relay relay;
  relay.titled = std::optional<std::string>("Never Asked At All");
  EXPECT_FALSE(steps::title_step("claude: title", nullptr, &relay, "some words here"));
  EXPECT_EQ(relay.titles, 0);
}

TEST(TimedSteps, RetakeFallsBackToTheRulesWithTheRelaysReason) {
  std::vector<vx_retake::WordView> words;
  for (std::uint32_t i = 0; i < 4; ++i) {
    vx_retake::WordView w;
    w.i = i;
    w.text = i == 1 ? "um" : "word";
    w.is_filler = i == 1;
    w.start_s = i * 0.5;
    w.end_s = i * 0.5 + 0.4;
    words.push_back(w);
  }
  const auto params = vx_core::profile::Profile::default_profile().retake;
  Relay relay;
  relay.decided = std::unexpected(std::string("the AI service took too long to answer"));
  auto fallen =
      steps::retake_step_with_fallback("claude: retake", relay, words, params, std::nullopt, {});
  const auto rules = steps::retake_step("claude: retake", words, nullptr, std::nullopt, {});
  ASSERT_FALSE(fallen.warnings.empty());
  EXPECT_EQ(fallen.warnings[0],
            "Retakes and fillers were found by the built-in rules: the AI service took too long "
            "to answer");
  EXPECT_EQ(fallen.source, vx_retake::Source::Rules);
  EXPECT_EQ(fallen.ranges, rules.ranges);

  vx_retake::RetakeResult decided;
  decided.source = vx_retake::Source::Llm;
  decided.ranges = {{0, 3, Label::Content, ""}};
  relay.decided = decided;
  EXPECT_EQ(
      steps::retake_step_with_fallback("claude: retake", relay, words, params, std::nullopt, {}),
      decided);
}

}  // namespace title_stage_test
