#include "vx_pipeline/transcribe_stage.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "vx_acoustic/arrays.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/timing.hpp"
#include "vx_jobs/adapters.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_media/decode.hpp"
#include "vx_transcribe/merge.hpp"
#include "vx_transcribe/transcript.hpp"
#include "vx_transcribe/whisperx.hpp"
#include "vx_transcribe/whisperx_json.hpp"

namespace vx_jobs::transcribe {

namespace fs = std::filesystem;
namespace dg = vx_transcribe::deepgram;
namespace wx = vx_transcribe::whisperx;
using analyze::JobError;
using vx_core::schema::speech::RegionKind;
using vx_core::schema::transcript::TranscriberId;
using vx_transcribe::words::AsrWord;

namespace {

constexpr std::string_view kTranscribingStage = "transcribing";
constexpr std::string_view kStageTarget = "vx_jobs::transcribe";
constexpr std::string_view kRefineTag = "refine-v4";

void stage_log(vx_core::log::Level level, std::string_view message,
               std::initializer_list<vx_core::log::Field> fields = {}) {
  vx_core::log::emit(level, kStageTarget, message, fields);
}

JobError stage_write_failure(vx_acoustic::AcousticError e) {
  return JobError(std::move(e));
}

std::expected<void, JobError> write_job_file(const fs::path& path, std::string_view bytes) {
  if (auto w = vx_acoustic::arrays::write_atomic(path, bytes); !w)
    return std::unexpected(stage_write_failure(w.error()));
  return {};
}

JobError stage_cancelled(const fs::path& video) {
  return JobError(vx_media::MediaError(
      vx_media::MediaError::Cancelled{std::string(kTranscribingStage), video}));
}

std::optional<std::string> stage_read_bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  std::string s((std::istreambuf_iterator<char>(f)), {});
  if (f.bad()) return std::nullopt;
  return s;
}

// Where the parts of a combined video join, in samples; empty for one file.
std::vector<std::int64_t> joins_of(const fs::path& video) {
  std::vector<std::int64_t> out;
  if (auto m = combine::load(video))
    for (std::size_t k = 1; k < m->parts.size(); ++k) out.push_back(m->parts[k].at[0]);
  return out;
}

std::string transcript_key(std::string_view cloud_name, std::string_view local_name,
                           const vx_core::profile::Profile& profile, const analyze::Analysis& a,
                           const std::vector<std::int64_t>& joins) {
  std::string join_bytes;
  for (std::int64_t j : joins)
    for (int b = 0; b < 8; ++b)
      join_bytes += static_cast<char>(static_cast<std::uint64_t>(j) >> (8 * b));
  return vx_core::digest::blake3_hex({kBuilderVersion, kRefineTag, cloud_name, local_name,
                                      profile.params_hash(), a.track.params_hash, join_bytes});
}

// A change of the runtime or its models: paths, sizes and change times of
// the files a run depends on.
std::string runtime_fingerprint(const wx::Whisperx& w) {
  std::string text;
  for (const fs::path& p :
       {w.interpreter, w.script, w.model_dir / "model.bin", w.model_dir / "config.json",
        w.align_dir / "wav2vec2_fairseq_base_ls960_asr_ls960.pth"}) {
    struct stat st {};
    text += p.string();
    text += '\0';
    if (::stat(p.c_str(), &st) == 0)
      text += fmt::format("{}:{}.{}", st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    text += '\0';
  }
  return vx_core::digest::blake3_hex({text});
}

// A remembered failure: its reason, then the runtime it happened with.
struct FailedNote {
  std::string reason;
  std::string runtime;
};

FailedNote read_failed(const fs::path& p) {
  auto bytes = stage_read_bytes(p);
  if (!bytes) return {"an earlier run failed", ""};
  FailedNote note{*bytes, ""};
  if (auto at = bytes->rfind("\nruntime "); at != std::string::npos) {
    note.reason = bytes->substr(0, at);
    note.runtime = bytes->substr(at + 9);
    while (!note.runtime.empty() && note.runtime.back() == '\n') note.runtime.pop_back();
  }
  return note;
}

struct WxResult {
  std::vector<AsrWord> words;
  std::optional<std::string> name;
  std::optional<std::string> warning;
  std::optional<std::pair<fs::path, std::string>> failure;
};

std::string local_warning(std::string_view reason) {
  return fmt::format(
      "The second transcriber didn't run: {}. Words are protected by the transcription alone.",
      reason);
}

struct LocalJob {
  const vx_media::sidecar::Sidecar& tools;
  const analyze::Analysis& analysis;
  const vx_core::profile::TranscribeParams& params;
  const TranscribeSetup& setup;
  fs::path flac;
  std::string audio;
  fs::path folder;
  std::uint32_t rate;
};

std::expected<WxResult, JobError> run_local(const LocalJob& job,
                                            const std::function<bool()>& stop) {
  WxResult r;
  if (!job.params.whisperx) return r;
  const bool turbo = job.params.whisperx_model == vx_core::profile::WhisperxModel::LargeV3Turbo;
  const std::string name = whisperx_name(job.audio, "", turbo);
  const fs::path cache = job.folder / name;
  const fs::path video = job.analysis.media.path;
  fs::path failed = cache;
  failed.replace_extension("failed.txt");
  std::error_code ec;

  if (job.setup.fixtures) {
    const auto& [dir, record] = *job.setup.fixtures;
    if (!fs::exists(cache, ec) && fs::is_regular_file(dir / name, ec))
      fs::copy_file(dir / name, cache, ec);
    if (!record && !fs::exists(cache, ec))
      return std::unexpected(JobError(JobError::Failed{
          video,
          fmt::format(
              "no e2e fixture for this WhisperX result: whisperx/{} is missing for {} (in {}). "
              "Record it (local, free): run the test again with VANTREL_E2E_RECORD_WHISPERX=1, "
              "or `vantrel e2e-record --whisperx-only {} <media>`",
              name, video.string(), dir.string(), dir.parent_path().string()),
          kTranscribingStage}));
  }

  auto to_words = [&](const wx::WhisperxOut& out) { return wx::to_words(out, job.rate); };
  if (auto bytes = stage_read_bytes(cache)) {
    if (auto out = vx_core::json::parse_json_bytes<wx::WhisperxOut>(*bytes)) {
      r.words = to_words(*out);
      r.name = name;
      return r;
    }
  }

  auto located = wx::Whisperx::locate(job.setup.whisperx_dir, job.setup.models_dir, turbo);
  if (fs::exists(failed, ec)) {
    const FailedNote note = read_failed(failed);
    if (!located || note.runtime == runtime_fingerprint(*located)) {
      r.warning = local_warning(note.reason);
      return r;
    }
    // One passing failure must not disable the second transcriber for good.
    stage_log(vx_core::log::Level::Info,
              "second transcriber: trying again after its earlier failure, as the runtime or its "
              "model changed",
              {{"failed", note.reason}});
  }
  if (!located) {
    r.warning = local_warning(located.error());
    return r;
  }

  std::vector<float> samples;
  {
    auto span = vx_core::timing::span("whisperx: read FLAC");
    auto read = vx_media::decode::read_analysis_flac(job.tools, job.flac, nullptr);
    if (!read) {
      r.warning = local_warning(read.error().message());
      r.failure = std::pair{failed, read.error().message()};
      return r;
    }
    samples = std::move(*read);
  }
  const auto started = vx_core::timing::Clock::now();
  auto out = located->run_kept(samples, job.folder / "whisperx_work",
                               whisperx_timeout(samples.size()), stop);
  const auto ended = vx_core::timing::Clock::now();
  const std::size_t sample_count = samples.size();
  samples = {};
  std::string reason;
  if (out) {
    auto text = vx_core::json::to_json(*out, vx_core::json::Layout::Compact);
    auto wrote = text ? vx_acoustic::arrays::write_atomic(cache, *text)
                      : std::expected<void, vx_acoustic::AcousticError>();
    if (!text)
      reason = text.error().text();
    else if (!wrote)
      reason = wrote.error().message();
  } else {
    reason = out.error();
  }
  if (reason.empty()) {
    fs::remove(failed, ec);
    if (job.setup.fixtures && job.setup.fixtures->second) {
      fs::create_directories(job.setup.fixtures->first, ec);
      if (!fs::exists(job.setup.fixtures->first / name, ec))
        fs::copy_file(cache, job.setup.fixtures->first / name, ec);
    }
    using std::chrono::duration;
    const double load = wx::step_seconds(*out, "load"), tr = wx::step_seconds(*out, "transcribe"),
                 al = wx::step_seconds(*out, "align");
    stage_log(
        vx_core::log::Level::Info, "whisperx model load (as the sidecar reports it)",
        {{"load_s", vx_core::json::format_f64(load)}, {"samples", std::to_string(sample_count)}});
    auto secs = [](double s) {
      return std::chrono::duration_cast<vx_core::timing::Clock::duration>(duration<double>(s));
    };
    const auto wall = ended - started;
    const auto waited =
        std::max(wall - secs(tr) - secs(al), vx_core::timing::Clock::duration::zero());
    const auto t1 = std::min(started + waited, ended), t2 = std::min(t1 + secs(tr), ended),
               t3 = std::min(t2 + secs(al), ended);
    vx_core::timing::record("whisperx: start + load model (waited)", started, t1);
    vx_core::timing::record("whisperx: transcribe", t1, t2);
    vx_core::timing::record("whisperx: align", t2, t3);
    vx_core::timing::record("whisperx: total", started, ended);
    r.words = to_words(*out);
    r.name = name;
    return r;
  }
  if (stop()) {
    stage_log(vx_core::log::Level::Info, fmt::format("whisperx cancelled: {}", reason));
    return std::unexpected(stage_cancelled(video));
  }
  r.warning = local_warning(reason);
  r.failure = std::pair{failed, reason + "\nruntime " + runtime_fingerprint(*located) + "\n"};
  return r;
}

struct CloudResult {
  std::vector<AsrWord> words;
  std::vector<std::string> warnings;
};

// The cached reply, unless missing, unreadable or a placeholder.
std::optional<std::string> cached_reply(const fs::path& p, std::uint32_t rate) {
  auto bytes = stage_read_bytes(p);
  if (!bytes) return std::nullopt;
  if (auto parsed = dg::parse_response(*bytes, rate); parsed && is_placeholder(*parsed))
    return std::nullopt;
  return bytes;
}

std::expected<std::string, JobError> upload_bytes(const vx_media::sidecar::Sidecar& tools,
                                                  const fs::path& flac, std::string flac_bytes,
                                                  bool compress,
                                                  const vx_media::sidecar::CancelToken* cancel) {
  if (!compress) return flac_bytes;
  auto out = encode_for_upload("transcribe: compress for upload", tools, kTranscribingStage, flac,
                               cancel, std::chrono::seconds(600));
  if (!out) return std::unexpected(JobError(out.error()));
  return std::move(*out);
}

}  // namespace

TranscribeSetup TranscribeSetup::default_whisperx() {
  TranscribeSetup s;
  s.whisperx_dir = wx::default_env_dir();
  s.models_dir = wx::default_models_dir();
  return s;
}

bool has_speech(const analyze::Analysis& analysis) {
  return vx_acoustic::track::has_speech(analysis.media, analysis.track);
}

std::expected<std::string, vx_media::MediaError> encode_for_upload(
    std::string_view span_name, const vx_media::sidecar::Sidecar& tools, std::string_view stage,
    const fs::path& input, const vx_media::sidecar::CancelToken* cancel,
    std::chrono::nanoseconds limit) {
  auto span = vx_core::timing::span(span_name);
  vx_media::sidecar::RunOptions options;
  options.stage = stage;
  options.path = input;
  options.cancel = cancel;
  options.timeout = limit;
  auto out = tools.run(vx_media::sidecar::Tool::Ffmpeg,
                       {"-nostdin", "-v", "error", "-i", input.string(), "-c:a", "aac", "-b:a",
                        "48k", "-f", "adts", "pipe:1"},
                       options);
  if (!out) return std::unexpected(out.error());
  return std::move(out->stdout_bytes);
}

std::expected<std::vector<AsrWord>, JobError> listen_again(const analyze::Analysis& analysis,
                                                           const vx_core::profile::Profile& profile,
                                                           const DeepgramAccess& access,
                                                           const dg::DeepgramParams& params,
                                                           const std::function<bool()>& cancelled) {
  const fs::path flac = analysis.dir.analysis_flac();
  auto bytes = stage_read_bytes(flac);
  if (!bytes)
    return std::unexpected(
        JobError(JobError::Io{flac, "regenerating captions", "reading analysis FLAC",
                              std::make_error_code(std::errc::io_error)}));
  dg::Client client(*access.transport, access.pause, cancelled, profile.transcribe,
                    access.endpoint);
  auto got = client.listen(*bytes, access.key, params);
  if (!got)
    return std::unexpected(JobError(JobError::Failed{
        analysis.media.path, fmt::format("Transcription needed: {}", got.error().message()),
        kTranscribingStage}));
  auto parsed = dg::parse_response(*got, analysis.track.source_rate.get());
  if (!parsed) return std::unexpected(JobError(parsed.error()));
  return std::move(parsed->words);
}

std::string whisperx_name(std::string_view audio, std::string_view part, bool turbo) {
  return fmt::format(
      "whisperx_{}{}_{}_3.8.6_sidecar-v3.json", audio, part,
      turbo ? "whisperx_faster_whisper_large_v3_turbo" : "whisperx_faster_whisper_large_v3");
}

std::string deepgram_name(std::string_view audio, const dg::DeepgramParams& p) {
  return fmt::format("deepgram_{}_{}.json", audio, dg::params_key(p));
}

std::chrono::seconds whisperx_timeout(std::uint64_t samples_16k) {
  return std::chrono::seconds(420 + 120 * (samples_16k / 960000));
}

std::string placeholder_reply(std::int64_t audio_len, std::uint32_t rate) {
  const double d =
      static_cast<double>(audio_len) / static_cast<double>(std::max<std::uint32_t>(rate, 1));
  return fmt::format(
      R"({{"metadata":{{"request_id":"photo","duration":{}}},"results":{{"channels":[{{"alternatives":[{{"transcript":"","confidence":1.0,"words":[]}}]}}]}}}})",
      vx_core::json::format_f64(d));
}

bool is_placeholder(const dg::ParsedReply& reply) {
  return reply.request_id == "photo" && reply.words.empty();
}

namespace {

void report_to(const Progress& progress, std::string_view label, double fraction) {
  if (progress) progress(label, fraction);
}

// The analysis audio the recognisers hear, and its digest that names their
// cached replies.
struct StageAudio {
  fs::path folder;
  fs::path flac;
  std::string bytes;
  std::string digest;
};

std::expected<StageAudio, JobError> read_stage_audio(const cache::JobDir& dir) {
  StageAudio audio{dir.stage("transcribe"), dir.analysis_flac(), {}, {}};
  std::error_code ec;
  fs::create_directories(audio.folder, ec);
  if (ec)
    return std::unexpected(
        JobError(JobError::Io{audio.folder, kTranscribingStage, "creating cache dir", ec}));
  {
    auto span = vx_core::timing::span("transcribe: read FLAC");
    auto bytes = stage_read_bytes(audio.flac);
    if (!bytes)
      return std::unexpected(
          JobError(JobError::Io{audio.flac, kTranscribingStage, "reading analysis FLAC",
                                std::make_error_code(std::errc::io_error)}));
    audio.bytes = std::move(*bytes);
  }
  audio.digest = vx_core::digest::blake3_hex({audio.bytes});
  return audio;
}

// The recording's length in samples at the source rate.
std::expected<std::int64_t, JobError> audio_length(const cache::JobDir& dir) {
  auto header = review::read_header(dir.mono());
  if (!header) return std::unexpected(header.error());
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(header->count, std::numeric_limits<std::int64_t>::max()));
}

// A job with no words to find (a photo, or no speech): an empty reply stands
// in for the service's, so that nothing asks it, and the transcript is empty.
std::expected<TranscriptFile, JobError> placeholder_transcript(
    const analyze::Analysis& analysis, const vx_core::profile::Profile& profile,
    const fs::path& cloud_path, std::int64_t audio_len, std::vector<std::string> warnings,
    const Progress& progress) {
  const std::uint32_t rate = analysis.track.source_rate.get();
  if (auto w = write_job_file(cloud_path, placeholder_reply(audio_len, rate)); !w)
    return std::unexpected(w.error());
  TranscriptFile file;
  file.hash = vx_core::digest::blake3_hex(
      {kBuilderVersion, "photo", profile.params_hash(), analysis.track.params_hash});
  file.transcript.sources = {TranscriberId::DeepgramNova3};
  file.version = std::string(kBuilderVersion);
  if (auto s = save_transcript(analysis.dir.path(), file, vx_core::record::Layout::Compact); !s)
    return std::unexpected(stage_write_failure(
        vx_acoustic::AcousticError::Io{s.error().path, "writing", s.error().text()}));
  report_to(progress, kTranscribingStage, 1.0);
  report_to(progress, "merging", 1.0);
  file.warnings = std::move(warnings);
  return file;
}

// What the cloud recogniser is asked, and where its reply is kept.
struct CloudJob {
  const vx_media::sidecar::Sidecar& tools;
  const TranscribeSetup& setup;
  const vx_core::profile::TranscribeParams& params;
  const vx_media::sidecar::CancelToken* cancel;
  fs::path video;
  fs::path flac;
  fs::path reply;
  std::uint32_t rate;
  std::int64_t audio_len;
};

// The reply: the cached one, else the service's, kept for the next run.
std::expected<std::string, JobError> cloud_reply(const CloudJob& job, std::string flac_bytes) {
  auto upload = upload_bytes(job.tools, job.flac, std::move(flac_bytes),
                             job.setup.deepgram_params.compress, job.cancel);
  if (!upload) return std::unexpected(upload.error());
  if (auto cached = cached_reply(job.reply, job.rate)) return std::move(*cached);
  if (!job.setup.deepgram)
    return std::unexpected(
        JobError(JobError::Failed{job.video,
                                  "Transcription needed: The transcription service is off: it "
                                  "isn't set up on this computer. Retry from "
                                  "\"Transcribe\" once it is.",
                                  kTranscribingStage}));
  auto span = vx_core::timing::span("deepgram: upload + wait");
  stage_log(vx_core::log::Level::Info, "deepgram upload",
            {{"bytes", std::to_string(upload->size())}});
  const auto& acc = *job.setup.deepgram;
  dg::Client client(*acc.transport, acc.pause, adapters::token_check(job.cancel), job.params,
                    acc.endpoint);
  auto got = client.listen(*upload, acc.key, job.setup.deepgram_params);
  if (!got) {
    if (got.error().is<vx_transcribe::TranscribeError::Cancelled>())
      return std::unexpected(stage_cancelled(job.video));
    return std::unexpected(JobError(JobError::Failed{
        job.video,
        fmt::format("Transcription needed: {}. Retry from \"Transcribe\".", got.error().message()),
        kTranscribingStage}));
  }
  auto parsed = dg::parse_response(*got, job.rate);
  if (!parsed) return std::unexpected(JobError(parsed.error()));
  stage_log(vx_core::log::Level::Info, "deepgram transcript",
            {{"words", std::to_string(parsed->words.size())}});
  if (auto w = write_job_file(job.reply, *got); !w) return std::unexpected(w.error());
  return std::move(*got);
}

// The reply's words on the recording's clock: compressed audio starts late
// by the encoder's delay, taken back here; a reply whose length differs from
// the recording's by more than half a second is warned about.
std::expected<CloudResult, JobError> cloud_words(const CloudJob& job, std::string_view body) {
  auto parsed = dg::parse_response(body, job.rate);
  if (!parsed) return std::unexpected(JobError(parsed.error()));
  CloudResult c;
  c.words = std::move(parsed->words);
  std::optional<std::int64_t> duration = parsed->duration;
  if (job.setup.deepgram_params.compress) {
    const std::int64_t shift = std::llround(0.064 * job.rate);
    for (auto& w : c.words)
      w.start = std::max<std::int64_t>(w.start - shift, 0),
      w.end = std::max<std::int64_t>(w.end - shift, 0);
    if (duration) *duration = std::max<std::int64_t>(*duration - shift, 0);
  }
  if (duration && std::llabs(*duration - job.audio_len) > static_cast<std::int64_t>(job.rate / 2))
    c.warnings.push_back(fmt::format(
        "The transcription reports {} s of audio but the file has {} s; word times may be off.",
        vx_core::json::format_f64(static_cast<double>(*duration) / job.rate),
        vx_core::json::format_f64(static_cast<double>(job.audio_len) / job.rate)));
  return c;
}

struct Heard {
  CloudResult cloud;
  WxResult local;
};

// Both recognisers: the local one runs on a thread of its own while the
// cloud answers (after it, when imports run one at a time) and gives up once
// the cloud has failed or the job was cancelled.
std::expected<Heard, JobError> hear(const CloudJob& cloud_job, const LocalJob& local_job,
                                    std::string flac_bytes, const Progress& progress) {
  std::atomic<bool> stop_flag{false};
  const auto stop = adapters::token_or_stop(cloud_job.cancel, stop_flag);
  std::optional<std::expected<WxResult, JobError>> local;
  auto run_local_guarded = [&]() -> std::expected<WxResult, JobError> {
    try {
      return run_local(local_job, stop);
    } catch (...) {
      return std::unexpected(JobError(JobError::Failed{
          cloud_job.video, "the second transcriber's thread panicked", kTranscribingStage}));
    }
  };
  const bool serial = vx_core::timing::serial_import();
  std::jthread local_thread;
  if (!serial) {
    const std::string label = vx_core::timing::job();
    local_thread = std::jthread([&, label] {
      vx_core::timing::set_job(label);
      local = run_local_guarded();
    });
  }

  auto body = cloud_reply(cloud_job, std::move(flac_bytes));
  auto cloud = body ? cloud_words(cloud_job, *body)
                    : std::expected<CloudResult, JobError>(std::unexpected(body.error()));
  if (cloud) {
    report_to(progress, kTranscribingStage, 0.3);
    if (cloud_job.cancel && cloud_job.cancel->is_cancelled())
      cloud = std::unexpected(stage_cancelled(cloud_job.video));
  }
  if (!cloud) stop_flag = true;
  if (serial) {
    if (cloud) local = run_local_guarded();
  } else {
    local_thread.join();
  }
  if (!cloud) return std::unexpected(cloud.error());
  if (!*local) return std::unexpected(local->error());
  return Heard{std::move(*cloud), std::move(**local)};
}

struct Merged {
  std::vector<vx_transcribe::merge::MergedWord> words;
  std::vector<TranscriberId> sources;
};

// One word list: the cloud's words, each matched with the local word heard
// in the same place within the profile's tolerance and inside speech.
Merged merge_words(const Heard& heard, const analyze::Analysis& analysis,
                   const vx_core::profile::TranscribeParams& params) {
  auto span = vx_core::timing::span("transcribe: merge Deepgram + WhisperX");
  if (heard.local.words.empty())
    return {vx_transcribe::merge::single(heard.cloud.words, TranscriberId::DeepgramNova3),
            {TranscriberId::DeepgramNova3}};
  std::vector<vx_transcribe::merge::Span> speech;
  for (const auto& r : analysis.track.regions)
    if (r.kind == RegionKind::Speech) speech.emplace_back(r.start.value, r.end.value);
  const std::uint32_t rate = analysis.track.source_rate.get();
  const std::int64_t tolerance =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(rate) * params.merge_overlap_ms / 1000);
  return {
      vx_transcribe::merge::merge(heard.cloud.words, TranscriberId::DeepgramNova3,
                                  heard.local.words, TranscriberId::Whisperx, tolerance, speech),
      {TranscriberId::DeepgramNova3, TranscriberId::Whisperx}};
}

// The transcript of the merged words, their edges refined on the job's
// envelopes, each word numbered with the clip of a combined video it is in.
std::expected<vx_core::schema::transcript::Transcript, JobError> build_words(
    const Merged& merged, const analyze::Analysis& analysis,
    const vx_core::profile::Profile& profile, std::int64_t audio_len,
    const std::vector<std::int64_t>& joins) {
  auto span = vx_core::timing::span("transcribe: build transcript");
  std::vector<vx_acoustic::arrays::ArrayFile> arrays;
  for (const char* name : {"rms.vxf", "hf.vxf", "flux.vxf"}) {
    auto a = vx_acoustic::arrays::read(analysis.dir.acoustic(name));
    if (!a) return std::unexpected(JobError(a.error()));
    arrays.push_back(std::move(*a));
  }
  const auto& env = analysis.track.envelope;
  vx_transcribe::refine::RefineInput in{arrays[0].values,
                                        arrays[1].values,
                                        arrays[2].values,
                                        std::max<std::uint64_t>(env.hop_samples, 1),
                                        std::max<std::uint64_t>(env.flux_hop_samples, 1),
                                        analysis.track.thresholds.lo_db,
                                        analysis.track.thresholds.hf_lo_db,
                                        analysis.track.source_rate.get(),
                                        profile.click.max_ms + profile.envelope.win_ms};
  auto transcript = vx_transcribe::transcript::build(
      merged.words, merged.sources, in, analysis.track.regions, audio_len, profile.transcribe);
  for (auto& w : transcript.words)
    w.clip = static_cast<std::uint32_t>(std::count_if(
        joins.begin(), joins.end(), [&](std::int64_t j) { return j <= w.start.value; }));
  stage_log(vx_core::log::Level::Info, "transcript built",
            {{"words", std::to_string(transcript.words.size())}});
  return transcript;
}

}  // namespace

std::expected<TranscriptFile, JobError> transcribe_stage(
    const vx_media::sidecar::Sidecar& tools, const analyze::Analysis& analysis,
    const vx_core::profile::Profile& profile, const TranscribeSetup& setup,
    const vx_media::sidecar::CancelToken* cancel, const Progress& progress) {
  const auto& dir = analysis.dir;
  const fs::path video = analysis.media.path;
  auto audio = read_stage_audio(dir);
  if (!audio) return std::unexpected(audio.error());
  report_to(progress, kTranscribingStage, 0.0);
  const auto audio_len = audio_length(dir);
  if (!audio_len) return std::unexpected(audio_len.error());
  const std::uint32_t rate = analysis.track.source_rate.get();
  const std::string cloud_name = deepgram_name(audio->digest, setup.deepgram_params);
  const fs::path cloud_path = audio->folder / cloud_name;

  // Nothing to hear: no service is asked.
  if (photos::is_still(video))
    return placeholder_transcript(analysis, profile, cloud_path, *audio_len, {}, progress);
  if (!has_speech(analysis)) {
    stage_log(vx_core::log::Level::Info, "no speech: not transcribed, not cut");
    if (auto w = write_job_file(audio->folder / "no_speech", "no speech\n"); !w)
      return std::unexpected(w.error());
    return placeholder_transcript(analysis, profile, cloud_path, *audio_len,
                                  {"No audio, so it wasn't auto-edited."}, progress);
  }
  std::error_code ec;
  if (!setup.deepgram && !fs::exists(cloud_path, ec))
    return std::unexpected(JobError(JobError::Failed{
        video,
        fmt::format("Transcription needed: {}. Transcription needs the online service (set up on "
                    "this computer, local-only mode off); then retry from \"Transcribe\".",
                    setup.deepgram_off_reason.value_or("the transcription service is off")),
        kTranscribingStage}));

  const CloudJob cloud_job{tools,      setup, profile.transcribe, cancel, video, audio->flac,
                           cloud_path, rate,  *audio_len};
  const LocalJob local_job{tools,       analysis,      profile.transcribe, setup,
                           audio->flac, audio->digest, audio->folder,      rate};
  auto heard = hear(cloud_job, local_job, std::move(audio->bytes), progress);
  if (!heard) return std::unexpected(heard.error());
  if (heard->local.failure) {
    // A failure that cannot be remembered only costs a second try.
    (void)vx_acoustic::arrays::write_atomic(heard->local.failure->first,
                                            heard->local.failure->second);
  }
  std::vector<std::string> warnings = heard->cloud.warnings;
  if (heard->local.warning) warnings.push_back(*heard->local.warning);
  report_to(progress, kTranscribingStage, 1.0);
  report_to(progress, "merging", 0.0);

  const Merged merged = merge_words(*heard, analysis, profile.transcribe);

  // A transcript built from the same replies under the same settings stands.
  const auto joins = joins_of(video);
  const std::string local_name = heard->local.words.empty() || !heard->local.name
                                     ? std::string("no-whisperx")
                                     : *heard->local.name;
  const std::string key = transcript_key(cloud_name, local_name, profile, analysis, joins);
  if (auto stored = load_transcript_in(dir.path()); stored && stored->hash == key) {
    if (stored->version != kBuilderVersion) {
      stored->version = std::string(kBuilderVersion);
      (void)save_transcript(dir.path(), *stored, vx_core::record::Layout::Compact);
    }
    report_to(progress, "merging", 1.0);
    return *stored;
  }

  auto built = build_words(merged, analysis, profile, *audio_len, joins);
  if (!built) return std::unexpected(built.error());
  TranscriptFile file;
  file.transcript = std::move(*built);
  file.hash = key;
  file.warnings = std::move(warnings);
  file.version = std::string(kBuilderVersion);
  if (auto s = save_transcript(dir.path(), file, vx_core::record::Layout::Compact); !s)
    return std::unexpected(stage_write_failure(
        vx_acoustic::AcousticError::Io{s.error().path, "writing", s.error().text()}));
  report_to(progress, "merging", 1.0);
  return file;
}

std::optional<std::string> prefetch_deepgram(const vx_media::sidecar::Sidecar& tools,
                                             const cache::JobDir& dir, std::uint32_t rate,
                                             const vx_core::profile::TranscribeParams& params,
                                             const DeepgramAccess& access,
                                             const dg::DeepgramParams& p,
                                             const vx_media::sidecar::CancelToken* cancel) {
  const fs::path flac = dir.analysis_flac();
  auto bytes = stage_read_bytes(flac);
  if (!bytes) return fmt::format("reading {}: unreadable", flac.string());
  const std::string audio = vx_core::digest::blake3_hex({*bytes});
  const fs::path folder = dir.stage("transcribe");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fmt::format("creating {}: {}", folder.string(), ec.message());
  const fs::path path = folder / deepgram_name(audio, p);
  if (cached_reply(path, rate)) return std::nullopt;
  auto upload = upload_bytes(tools, flac, std::move(*bytes), p.compress, cancel);
  if (!upload) return upload.error().message();
  auto span = vx_core::timing::span("deepgram: upload + wait (early)");
  dg::Client client(*access.transport, access.pause, adapters::token_check(cancel), params,
                    access.endpoint);
  auto got = client.listen(*upload, access.key, p);
  if (!got) return got.error().message();
  auto parsed = dg::parse_response(*got, rate);
  if (!parsed) return parsed.error().message();
  if (auto w = vx_acoustic::arrays::write_atomic(path, *got); !w) return w.error().message();
  return std::nullopt;
}

}  // namespace vx_jobs::transcribe
