#include "vx_pipeline/title_stage.hpp"

#include "vx_core/log.hpp"
#include "vx_core/utf8.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_pipeline/transcribe_stage.hpp"

namespace vx_jobs::title {

namespace fs = std::filesystem;

std::string kept_text(const transcribe::TranscriptFile& transcript,
                      const vx_retake::RetakeResult& result) {
  std::string out;
  for (const auto& range : result.ranges) {
    if (range.label != vx_retake::Label::Content) continue;
    for (const auto& w : transcript.transcript.words) {
      if (w.i < range.first || w.i > range.last) continue;
      if (!out.empty()) out += ' ';
      out += w.text;
      out += w.punct;
    }
  }
  return out;
}

namespace {

std::string title_of_stem(const fs::path& path) {
  const auto stem = path.stem().string();
  if (stem.empty()) return "Untitled";
  return vx_core::utf8::repaired(stem, vx_core::utf8::Repair::EachPiece);
}

}  // namespace

std::string filename_title(const analyze::Analysis& analysis) {
  const fs::path& video = analysis.media.path;
  if (auto still = photos::load(video)) return title_of_stem(still->original);
  return title_of_stem(video);
}

TitleFile title_stage_with(const analyze::Analysis& analysis,
                           const transcribe::TranscriptFile& transcript,
                           const vx_retake::RetakeResult& result,
                           const vx_retake::client::AiContext* ai, relay::RemoteAi* remote) {
  const std::string text = kept_text(transcript, result);
  const auto model = ai ? std::optional<std::string_view>(ai->model) : std::nullopt;
  const std::string key = title_key(text, model);
  const fs::path& folder = analysis.dir.path();
  if (auto stored = load_title(folder); stored && stored->hash == key) return *stored;

  std::error_code ec;
  const bool ask = ai && !fs::exists(photos::marker_path(analysis.media.path), ec) &&
                   transcribe::has_speech(analysis) && !transcript.transcript.words.empty();
  auto outcome = steps::title_step("claude: title", ask ? ai : nullptr, remote, text);

  TitleFile file{key, {}, std::string(kFromFilename), std::nullopt};
  if (!outcome) {
    file.title = filename_title(analysis);
    file.note = std::string(kNoAiNote);
  } else if (*outcome) {
    file.title = std::move(**outcome);
    file.from = std::string(kFromClaude);
  } else {
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs::title",
                       "title: using the file name (" + outcome->error() + ")");
    file.title = filename_title(analysis);
    file.note = std::move(outcome->error());
  }
  // A title that cannot be kept is still this run's title.
  (void)save_title(folder, file);
  return file;
}

bool would_ask(const analyze::Analysis& analysis, const transcribe::TranscriptFile& transcript,
               const vx_retake::RetakeResult& result, std::optional<std::string_view> model) {
  const auto stored = load_title(analysis.dir.path());
  return !stored || stored->hash != title_key(kept_text(transcript, result), model);
}

}  // namespace vx_jobs::title
