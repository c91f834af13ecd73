#include <algorithm>

#include "vx_app/recogniser/whisperx_get_json.hpp"
#include "vx_core/json.hpp"

namespace vx_app::whisperx_get {

using namespace vx_core::record;
namespace json = vx_core::json;

const Kind& describe(Of<Entry>) {
  static const Kind k = record<Entry>("Entry", unknown::skip,
                                      {
                                          required("path", &Entry::path),
                                          required("size", &Entry::size),
                                          required("sha256", &Entry::sha256),
                                          defaulted("unzip", &Entry::unzip),
                                          defaulted("unpacked_size", &Entry::unpacked_size),
                                      });
  return k;
}

const Kind& describe(Of<List>) {
  static const Kind k = record<List>("List", unknown::skip,
                                     {
                                         required("version", &List::version),
                                         required("base_url", &List::base_url),
                                         required("files", &List::files),
                                     });
  return k;
}

const Kind& describe(Of<Downloading>) {
  static const Kind k = record<Downloading>("Downloading", unknown::skip,
                                            {
                                                required("done", &Downloading::done),
                                                required("total", &Downloading::total),
                                            });
  return k;
}

const Kind& describe(Of<Failed>) {
  static const Kind k = record<Failed>("Failed", unknown::skip,
                                       {
                                           required("message", &Failed::message),
                                           required("retrying", &Failed::retrying),
                                       });
  return k;
}

const Kind& describe(Of<State>) {
  static const Kind k = tagged<State>(
      "State", tagging::internal("state"),
      {unit("waiting", "Waiting"), fields("downloading", "Downloading"),
       unit("unpacking", "Unpacking"), unit("ready", "Ready"), fields("failed", "Failed")});
  return k;
}

// The digests and the host come with each published release of the runtime
// and its models.
std::string_view builtin_list_text() {
  static constexpr std::string_view kText = R"({
  "version": "3.8.6-1",
  "base_url": "https://downloads.vantrel.com/releases/whisperx/3.8.6-1/",
  "files": [
    {
      "path": "runtime-arm64.zip",
      "size": 385310909,
      "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
      "unzip": "runtime",
      "unpacked_size": 1260423621
    },
    {
      "path": "models/whisperx_faster_whisper_large_v3_turbo/config.json",
      "size": 2263,
      "sha256": "0000000000000000000000000000000000000000000000000000000000000000"
    },
    {
      "path": "models/whisperx_faster_whisper_large_v3_turbo/model.bin",
      "size": 1617884929,
      "sha256": "0000000000000000000000000000000000000000000000000000000000000000"
    },
    {
      "path": "models/whisperx_faster_whisper_large_v3_turbo/preprocessor_config.json",
      "size": 340,
      "sha256": "0000000000000000000000000000000000000000000000000000000000000000"
    },
    {
      "path": "models/whisperx_faster_whisper_large_v3_turbo/tokenizer.json",
      "size": 2710337,
      "sha256": "0000000000000000000000000000000000000000000000000000000000000000"
    },
    {
      "path": "models/whisperx_faster_whisper_large_v3_turbo/vocabulary.json",
      "size": 1068114,
      "sha256": "0000000000000000000000000000000000000000000000000000000000000000"
    },
    {
      "path": "models/whisperx_align_en/wav2vec2_fairseq_base_ls960_asr_ls960.pth",
      "size": 377664473,
      "sha256": "0000000000000000000000000000000000000000000000000000000000000000"
    }
  ]
}
)";
  return kText;
}

List builtin_list() {
  // The text is part of the program; a list that does not read is a fault
  // of the build, found by the tests.
  auto list = json::parse_json_text<List>(builtin_list_text());
  return list ? std::move(*list) : List{};
}

json::Value status_json(const State& state) {
  // The state holds no path and no float, so writing cannot fail.
  return *json::to_value(state);
}

double fraction(const State& state) {
  if (std::holds_alternative<Ready>(state)) return 1.0;
  if (std::holds_alternative<Unpacking>(state)) return 0.98;
  if (const auto* d = std::get_if<Downloading>(&state)) {
    if (d->total == 0) return 0.0;
    double share = static_cast<double>(d->done) / static_cast<double>(d->total);
    return 0.97 * std::min(share, 1.0);
  }
  return 0.0;
}

json::Value setup_state(const std::optional<State>& state) {
  State s = state.value_or(State{Ready{}});
  json::Value v = status_json(s);
  v.as_object()["fraction"] = json::Value(fraction(s));
  return v;
}

}  // namespace vx_app::whisperx_get
