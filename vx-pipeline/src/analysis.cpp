// The analysis stage: probe, frame index, extraction and acoustic analysis
// of one video into its job folder, each step reused while its key holds.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "vx_acoustic/arrays.hpp"
#include "vx_acoustic/dsp.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_acoustic/vad.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_core/timing.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/analyze_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_media/decode.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"

namespace vx_jobs::analyze {
namespace {

namespace fs = std::filesystem;
namespace arrays = vx_acoustic::arrays;
namespace speech = vx_core::schema::speech;
using vx_core::schema::media::AudioInfo;
using vx_core::schema::media::MediaInfo;
using vx_media::MediaError;
using vx_media::sidecar::CancelToken;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kVadChunk = 160000;  // 10 s at 16 kHz

vx_core::u128 ms_since(Clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
  return static_cast<vx_core::u128>(std::max<std::int64_t>(ms, 0));
}

bool cancelled(const CancelToken* c) {
  return c && c->is_cancelled();
}
JobError cancel_error(std::string_view stage, const fs::path& path) {
  return MediaError(MediaError::Cancelled{std::string(stage), path});
}

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

// The record as JSON text through the one atomic writer.
template <class T>
std::expected<void, JobError> save(const fs::path& file, const T& value,
                                   vx_core::json::Layout layout = vx_core::json::Layout::Pretty) {
  auto text = vx_core::json::to_json(value, layout);
  if (!text)
    return std::unexpected(JobError(vx_acoustic::AcousticError::Invalid{
        fmt::format("{}: {}", file.string(), text.error().text())}));
  if (auto w = arrays::write_atomic(file, *text); !w) return std::unexpected(JobError(w.error()));
  return {};
}

std::expected<void, JobError> save_array(const fs::path& file, const arrays::ArrayFile& array) {
  if (auto w = arrays::write(array, file); !w) return std::unexpected(JobError(w.error()));
  return {};
}

// The job folder's stage folders; the cache root itself is made private
// when this is the first job in it.
std::expected<void, JobError> make_folders(const fs::path& cache_root, const cache::JobDir& dir) {
  (void)vx_core::files::create_folders(cache_root);
  for (const char* stage : {"probe", "extract", "acoustic"}) {
    fs::path folder = dir.stage(stage);
    if (auto made = vx_core::files::create_folders(folder); !made)
      return std::unexpected(
          JobError::Io{folder, "probing", "creating cache dir",
                       std::error_code(made.error().code, std::generic_category())});
  }
  return {};
}

// The voice model fed while the audio is still being decoded: the 16 kHz
// samples are queued as they arrive and the model's own thread drains the
// queue, so the decode never waits on the model and the model starts long
// before the decode ends. The probabilities do not depend on how the samples
// were sliced.
class VadFeed {
 public:
  // Nothing streams when the model does not load: the stage then loads it
  // again where it always did and reports the failure there.
  static std::unique_ptr<VadFeed> start(const fs::path& model_path, const CancelToken* cancel,
                                        const fs::path& mono) {
    auto model = vx_acoustic::vad::SileroVad::load(model_path);
    if (!model) return nullptr;
    return std::unique_ptr<VadFeed>(new VadFeed(std::move(*model), cancel, mono));
  }

  ~VadFeed() {
    {
      std::lock_guard lock(mutex_);
      abandoned_ = true;
      closed_ = true;
    }
    ready_.notify_all();
  }

  void push(std::span<const float> samples) {
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back(samples.begin(), samples.end());
    }
    ready_.notify_one();
  }

  // Every sample has been pushed: the probabilities once the model has seen
  // them all.
  std::expected<std::vector<float>, JobError> finish() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
    thread_.join();
    if (failed_) return std::unexpected(std::move(*failed_));
    return std::move(probs_);
  }

 private:
  VadFeed(vx_acoustic::vad::SileroVad model, const CancelToken* cancel, fs::path mono)
      : model_(std::move(model)), cancel_(cancel), mono_(std::move(mono)) {
    thread_ = std::jthread([this, job = vx_core::timing::job()] {
      vx_core::timing::set_job(job);
      run();
    });
  }

  void run() {
    auto span = vx_core::timing::span("acoustic: VAD");
    auto stream = model_.stream();
    for (;;) {
      std::vector<float> slice;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return closed_ || !queue_.empty(); });
        if (abandoned_) return;
        if (queue_.empty()) break;
        slice = std::move(queue_.front());
        queue_.pop_front();
      }
      if (failed_) continue;  // drained, not run
      if (cancelled(cancel_)) {
        failed_ = cancel_error("acoustic", mono_);
        continue;
      }
      if (auto pushed = stream.push(slice, probs_); !pushed) failed_ = JobError(pushed.error());
    }
    if (failed_) return;
    if (auto done = std::move(stream).finish(probs_); !done) failed_ = JobError(done.error());
  }

  vx_acoustic::vad::SileroVad model_;
  const CancelToken* cancel_;
  fs::path mono_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::vector<float>> queue_;
  bool closed_ = false;
  bool abandoned_ = false;
  std::vector<float> probs_;
  std::optional<JobError> failed_;
  std::jthread thread_;  // last: it starts once everything it reads exists
};

struct Acoustic {
  speech::SpeechTrack track;
  std::vector<std::string> warnings;
};

std::expected<Acoustic, JobError> acoustic_analysis(
    const vx_media::sidecar::Sidecar& tools, const cache::JobDir& dir,
    const vx_core::profile::Profile& profile, const fs::path& model_path, const CancelToken* cancel,
    const ProgressHook& progress, const std::string& hash,
    std::optional<std::vector<float>> extracted16, VadFeed* fed) {
  namespace track = vx_acoustic::track;
  namespace vad = vx_acoustic::vad;
  auto mono_rate = arrays::read_rate(dir.mono());
  if (!mono_rate) return std::unexpected(JobError(mono_rate.error()));
  const std::uint32_t R = *mono_rate;
  auto rate = vx_core::time::SampleRate::make(R);
  if (!rate)
    return std::unexpected(JobError::Failed{dir.mono(), rate.error().message(), "acoustic"});

  // The FLAC's samples come with the extraction when it has just run;
  // otherwise they are read back from the FLAC.
  std::vector<float> audio16;
  if (fed) {
    // The voice model has been reading the samples since the decode began.
  } else if (extracted16) {
    audio16 = std::move(*extracted16);
  } else {
    auto span = vx_core::timing::span("acoustic: read FLAC");
    auto read = vx_media::decode::read_analysis_flac(tools, dir.analysis_flac(), cancel);
    if (!read) return std::unexpected(JobError(read.error()));
    audio16 = std::move(*read);
  }
  progress("acoustic", 0.05);

  // The envelopes read the mono track and the voice model the FLAC: they
  // share nothing, so the envelopes run beside the model. Progress is told
  // from this thread only.
  track::Envelopes env;
  std::vector<float> peaks;
  std::optional<JobError> levels_failed;
  std::jthread levels([&, job = vx_core::timing::job()] {
    vx_core::timing::set_job(job);
    auto span = vx_core::timing::span("acoustic: loudness envelopes");
    // The mono audio is read a slice at a time: an hour of it is never held
    // whole beside its filtered copy.
    auto mono_header = review::read_header(dir.mono());
    if (!mono_header) {
      levels_failed = mono_header.error();
      return;
    }
    const std::uint64_t mono_samples = mono_header->count * mono_header->channels;
    std::optional<track::EnvelopeStream> stream;
    std::optional<vx_acoustic::dsp::PeakStream> waveform;
    auto header =
        arrays::read_slices(dir.mono(), [&](const arrays::ArrayFile&, std::span<const float> s) {
          if (!stream) {
            stream.emplace(mono_samples, R, profile);
            waveform.emplace(mono_samples, R, 200);
          }
          stream->push(s);
          waveform->push(s);
        });
    if (!header) {
      levels_failed = JobError(header.error());
      return;
    }
    if (!stream) {
      stream.emplace(0, R, profile);
      waveform.emplace(0, R, 200);
    }
    env = stream->finish();
    for (auto [lo, hi] : waveform->finish()) {
      peaks.push_back(lo);
      peaks.push_back(hi);
    }
  });

  std::vector<float> probs;
  if (fed) {
    auto got = fed->finish();
    if (!got) {
      levels.join();
      return std::unexpected(std::move(got.error()));
    }
    probs = std::move(*got);
    progress("acoustic", 0.65);
    if (cancelled(cancel)) return std::unexpected(cancel_error("acoustic", dir.mono()));
  } else {
    auto span = vx_core::timing::span("acoustic: VAD");
    auto model = vad::SileroVad::load(model_path);
    if (!model) return std::unexpected(JobError(model.error()));
    const std::size_t n = audio16.size();
    probs.reserve(n / vad::kWindow + 1);
    auto stream = model->stream();
    for (std::size_t k = 1, at = 0; at < n; ++k, at += kVadChunk) {
      auto piece = std::span(audio16).subspan(at, std::min(kVadChunk, n - at));
      if (auto pushed = stream.push(piece, probs); !pushed)
        return std::unexpected(JobError(pushed.error()));
      if (cancelled(cancel)) return std::unexpected(cancel_error("acoustic", dir.mono()));
      progress("acoustic", 0.05 + 0.6 * static_cast<double>(std::min(n, kVadChunk * k)) /
                                      static_cast<double>(std::max<std::size_t>(n, 1)));
    }
    if (auto done = std::move(stream).finish(probs); !done)
      return std::unexpected(JobError(done.error()));
  }
  audio16 = {};
  levels.join();
  if (levels_failed) return std::unexpected(std::move(*levels_failed));
  progress("acoustic", 0.9);
  track::TrackAnalysis ta;
  {
    auto span = vx_core::timing::span("acoustic: speech track");
    ta = track::speech_track(env, probs, profile);
  }

  Acoustic out;
  out.warnings = ta.warnings;
  auto& t = out.track;
  t.source_rate = *rate;
  t.vad = {std::string(vad::kModelName), static_cast<std::uint32_t>(vad::kWindow), "vad.vxf"};
  t.envelope = {profile.envelope.win_ms,
                static_cast<std::uint32_t>(env.hop),
                static_cast<std::uint32_t>(env.spectra.hop),
                "rms.vxf",
                "hf.vxf",
                "flux.vxf"};
  t.noise_floor_db = ta.noise_floor_db;
  t.thresholds = ta.thresholds;
  t.regions = ta.regions;
  t.params_hash = hash;

  auto span = vx_core::timing::span("acoustic: write arrays + waveform");
  const auto hop = static_cast<std::int64_t>(env.hop);
  const auto spectral_hop = static_cast<std::int64_t>(env.spectra.hop);
  std::vector<float> gate = gate_values(ta.vad_gate);
  const std::pair<const char*, arrays::ArrayFile> files[] = {
      {"vad.vxf", {std::move(probs), R, 1, {std::int64_t{R} * 512, 16000}}},
      {"rms.vxf", {std::move(env.rms), R, 1, {hop, 1}}},
      {"hf.vxf", {std::move(env.hf), R, 1, {hop, 1}}},
      {"flux.vxf", {std::move(env.spectra.flux), R, 1, {spectral_hop, 1}}},
      {"flatness.vxf", {std::move(env.spectra.flatness), R, 1, {spectral_hop, 1}}},
      {"vad_gate.vxf", {std::move(gate), R, 1, {hop, 1}}},
      {"peaks.vxf", {std::move(peaks), R, 2, {R, 200}}},
  };
  for (const auto& [name, array] : files)
    if (auto w = save_array(dir.acoustic(name), array); !w) return std::unexpected(w.error());
  if (auto w = save(dir.speech_track(), t); !w) return std::unexpected(w.error());
  if (auto w = save(dir.acoustic("warnings.json"), out.warnings, vx_core::json::Layout::Compact);
      !w)
    return std::unexpected(w.error());
  return out;
}

}  // namespace

std::string JobError::message() const {
  struct Text {
    std::string operator()(const MediaError& e) const { return e.message(); }
    std::string operator()(const vx_acoustic::AcousticError& e) const { return e.message(); }
    std::string operator()(const vx_transcribe::TranscribeError& e) const { return e.message(); }
    std::string operator()(const Io& e) const {
      return fmt::format("[{}] {}: {}: {}", e.stage, e.path.string(), e.what, e.source.message());
    }
    std::string operator()(const Failed& e) const {
      return fmt::format("[{}] {}: {}", e.stage, e.path.string(), e.message);
    }
  };
  return std::visit(Text{}, kind_);
}

std::vector<float> gate_values(std::span<const std::uint8_t> gate) {
  std::vector<float> out(gate.size());
  std::transform(gate.begin(), gate.end(), out.begin(),
                 [](std::uint8_t b) { return b != 0 ? 1.0f : 0.0f; });
  return out;
}

std::string acoustic_params_hash(const vx_core::profile::Profile& profile) {
  return vx_core::digest::blake3_hex({profile.params_hash(), vx_acoustic::vad::kModelName});
}

std::expected<Analysis, JobError> analyze_with_hook(
    const vx_media::sidecar::Sidecar& tools, const fs::path& video, const fs::path& cache_root,
    const vx_core::profile::Profile& profile, const fs::path& vad_model, const CancelToken* cancel,
    const ProgressHook& progress, const ExtractedHook& on_extracted) {
  // Probing.
  progress("probing", 0.0);
  const auto t0 = Clock::now();
  auto probed = vx_media::probe::probe(tools, video, cancel);
  if (!probed) return std::unexpected(JobError(probed.error()));
  cache::JobDir job(cache_root, probed->blake3);
  Analysis out{std::move(*probed), {}, std::move(job), {}, {}};
  MediaInfo& media = out.media;
  const cache::JobDir& dir = out.dir;
  if (auto made = make_folders(cache_root, dir); !made) return std::unexpected(made.error());

  // Whether the audio's timestamps jump and its encoder priming, when the
  // frame index's read of the file has already told: the extraction then
  // need not read the file again for them.
  std::optional<bool> audio_jumps;
  std::optional<std::optional<std::int64_t>> audio_priming;
  if (media.video) {
    std::optional<vx_media::index::FrameIndex> index;
    if (auto bytes = vx_core::files::read_all(dir.frame_index()))
      if (auto parsed = vx_media::index::FrameIndex::from_bytes(*bytes)) index = std::move(*parsed);
    if (!index) {
      auto span = vx_core::timing::span("probe: frame index");
      constexpr auto kLimit = std::chrono::seconds(1800);
      std::expected<vx_media::index::FrameIndex, MediaError> built;
      if (media.audio.empty()) {
        built =
            vx_media::index::build_frame_index(tools, video, media.video->index, kLimit, cancel);
      } else {
        const AudioInfo& first = media.audio.front();
        auto both = vx_media::index::build_frame_index_with_audio(tools, video, media.video->index,
                                                                  first.index, kLimit, cancel);
        if (!both) return std::unexpected(JobError(both.error()));
        audio_jumps = vx_media::decode::audio_packets_jump(first, both->audio_packets);
        audio_priming = both->priming;
        built = std::move(both->frames);
      }
      if (!built) return std::unexpected(JobError(built.error()));
      if (auto w = arrays::write_atomic(dir.frame_index(), built->to_bytes()); !w)
        return std::unexpected(JobError(w.error()));
      index = std::move(*built);
    }
    media.video->is_vfr = index->is_vfr();
    media.video->frame_pts_index =
        vx_core::schema::media::FrameIndexRef{"frames.vxfi", index->size(), index->keyframes()};
  }
  if (auto silent = vx_media::decode::silent_stand_in(media)) {
    vx_core::log::emit(vx_core::log::Level::Info, "vx_jobs::analyze",
                       "no audio track: silence stands in", {{"path", video.string()}});
    media.audio.push_back(*silent);
  } else if (media.audio.empty()) {
    return std::unexpected(
        JobError::Failed{video, "no audio stream and no picture: nothing to edit", "probing"});
  }
  out.timings.emplace_back("probe", ms_since(t0));
  progress("probing", 1.0);
  if (cancelled(cancel)) return std::unexpected(cancel_error("probing", video));

  // Extracting.
  progress("extracting", 0.0);
  const auto t1 = Clock::now();
  AudioInfo& audio = media.audio.front();
  std::optional<ExtractReport> report;
  if (auto stored = loaders::load<ExtractReport>(loaders::rows::extract_report, dir.extract_json())
                        .value_or(std::nullopt);
      stored && stored->audio_index == audio.index && is_regular(dir.mono()) &&
      is_regular(dir.analysis_flac()))
    report = std::move(stored);
  // Whether the acoustic analysis will run, known before the extraction so
  // that a fresh decode can feed the voice model as it goes.
  const std::string hash = acoustic_params_hash(profile);
  auto stored = loaders::load_current<speech::SpeechTrack>(
                    loaders::rows::speech_analysis, dir.speech_track(),
                    [&](const speech::SpeechTrack& t) { return t.params_hash == hash; })
                    .value_or(std::nullopt);
  std::optional<std::vector<float>> audio16;
  std::unique_ptr<VadFeed> fed;
  if (!report) {
    if (!stored) fed = VadFeed::start(vad_model, cancel, dir.mono());
    vx_media::decode::MonoAudio mono;
    {
      // One decode gives the mono track, the 16 kHz FLAC and its samples.
      auto span = vx_core::timing::span("extract: decode audio + 16 kHz FLAC");
      auto decoded = vx_media::decode::decode_mono_and_flac(
          tools, media, audio, dir.analysis_flac(), cancel,
          [&](float p) { progress("extracting", 0.75 * p); }, audio_jumps,
          fed ? nullptr : &audio16.emplace(),
          fed ? vx_media::decode::PcmSink([&](std::span<const float> s) { fed->push(s); })
              : vx_media::decode::PcmSink{});
      if (!decoded) return std::unexpected(JobError(decoded.error()));
      mono = std::move(*decoded);
    }
    const std::uint64_t kept = mono.samples.size();
    if (auto w = save_array(dir.mono(), {std::move(mono.samples), mono.sample_rate, 1, {1, 1}}); !w)
      return std::unexpected(w.error());
    progress("extracting", 0.75);
    std::optional<std::int64_t> priming;
    if (audio_priming) {
      priming = *audio_priming;
    } else {
      auto span = vx_core::timing::span("extract: AAC priming");
      auto p = vx_media::decode::probe_priming(tools, video, audio, cancel);
      if (!p) return std::unexpected(JobError(p.error()));
      priming = *p;
    }
    report = ExtractReport{audio.index,
                           mono.sample_rate,
                           mono.channels,
                           static_cast<std::int64_t>(mono.decoded_samples),
                           mono.declared_samples,
                           kept,
                           priming};
    if (auto w = save(dir.extract_json(), *report); !w) return std::unexpected(w.error());
    out.timings.emplace_back("extract", ms_since(t1));
  }
  audio.decoded_samples = report->decoded_samples;
  audio.priming_samples = report->priming_samples;
  if (!report->declared_samples)
    out.warnings.emplace_back("container declares no audio duration; decoded-length check skipped");
  if (auto w = save(dir.media_json(), media); !w) return std::unexpected(w.error());
  progress("extracting", 1.0);
  if (cancelled(cancel)) return std::unexpected(cancel_error("extracting", video));
  on_extracted(dir, report->source_rate);

  // Acoustic.
  progress("acoustic", 0.0);
  const auto t2 = Clock::now();
  if (stored) {
    out.track = std::move(*stored);
    auto kept = loaders::load<std::vector<std::string>>(loaders::rows::warnings_analysis,
                                                        dir.acoustic("warnings.json"))
                    .value_or(std::nullopt);
    if (kept) out.warnings.insert(out.warnings.end(), kept->begin(), kept->end());
  } else {
    auto fresh = acoustic_analysis(tools, dir, profile, vad_model, cancel, progress, hash,
                                   std::move(audio16), fed.get());
    if (!fresh) return std::unexpected(fresh.error());
    out.track = std::move(fresh->track);
    out.warnings.insert(out.warnings.end(), fresh->warnings.begin(), fresh->warnings.end());
    out.timings.emplace_back("acoustic", ms_since(t2));
  }
  progress("acoustic", 1.0);
  return out;
}

std::expected<Analysis, JobError> analyze(const vx_media::sidecar::Sidecar& tools,
                                          const fs::path& video, const fs::path& cache_root,
                                          const vx_core::profile::Profile& profile,
                                          const fs::path& vad_model, const CancelToken* cancel) {
  return analyze_with_hook(
      tools, video, cache_root, profile, vad_model, cancel, [](std::string_view, double) {},
      [](const cache::JobDir&, std::uint32_t) {});
}

}  // namespace vx_jobs::analyze
