#include "vx_acoustic/vad.hpp"

#include <onnxruntime_cxx_api.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "vx_acoustic/track.hpp"
#include "vx_core/env.hpp"
#include "vx_core/log.hpp"

namespace vx_acoustic::vad {
namespace {

namespace fs = std::filesystem;

void forward_log(void*, OrtLoggingLevel severity, const char*, const char*, const char* where,
                 const char* message) {
  using vx_core::log::Level;
  Level level = severity >= ORT_LOGGING_LEVEL_ERROR     ? Level::Error
                : severity == ORT_LOGGING_LEVEL_WARNING ? Level::Warn
                : severity == ORT_LOGGING_LEVEL_INFO    ? Level::Info
                                                        : Level::Debug;
  if (!vx_core::log::enabled(level, "ort")) return;
  vx_core::log::emit(level, "ort", message ? message : "", {{"at", where ? where : ""}});
}

// One runtime environment for the whole process, made on first use.
Ort::Env& environment() {
  static Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "ort", forward_log, nullptr);
  return env;
}

const char* const kInputNames[] = {"input", "state", "sr"};
const char* const kOutputNames[] = {"output", "stateN"};

}  // namespace

struct SileroVad::Impl {
  fs::path path;
  Ort::Session session{nullptr};
  Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  Ort::RunOptions run_options;
};

SileroVad::SileroVad(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SileroVad::SileroVad(SileroVad&&) noexcept = default;
SileroVad& SileroVad::operator=(SileroVad&&) noexcept = default;
SileroVad::~SileroVad() = default;

const fs::path& SileroVad::path() const {
  return impl_->path;
}

fs::path SileroVad::default_path() {
  fs::path models;
  if (auto dir = vx_core::env::var_os("VANTREL_MODELS_DIR")) models = *dir;
  return models / kModelName / "silero_vad.onnx";
}

fs::path SileroVad::bundled_path() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path() / "models" / kModelName / "silero_vad.onnx";
}

fs::path SileroVad::find() {
  std::error_code ec;
  fs::path bundled = bundled_path();
  if (!bundled.empty() && fs::is_regular_file(bundled, ec)) return bundled;
  return default_path();
}

std::expected<SileroVad, AcousticError> SileroVad::load(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec))
    return std::unexpected(AcousticError::Model{path, "file not found"});
  try {
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel(ORT_ENABLE_LAYOUT);
    options.SetIntraOpNumThreads(1);
    options.SetInterOpNumThreads(1);
    options.SetDeterministicCompute(true);
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->session = Ort::Session(environment(), path.c_str(), options);
    return SileroVad(std::move(impl));
  } catch (const Ort::Exception& e) {
    return std::unexpected(AcousticError::Model{path, e.what()});
  } catch (const std::exception& e) {
    return std::unexpected(AcousticError::Model{path, e.what()});
  }
}

VadStream SileroVad::stream() const {
  return VadStream(*this);
}

std::expected<void, AcousticError> Pass::run_window(const SileroVad& model,
                                                    std::vector<float>& probabilities) {
  auto& m = *model.impl_;
  auto fail = [&](std::string msg) {
    return std::unexpected(AcousticError::Inference{m.path, windows_, std::move(msg)});
  };
  try {
    const std::int64_t input_shape[] = {1, kContext + kWindow};
    const std::int64_t state_shape[] = {2, 1, 128};
    const std::int64_t sr_shape[] = {1};
    std::int64_t sr = 16000;
    std::array<float, kContext + kWindow> input = input_;
    std::array<float, kStateSize> state = state_;
    Ort::Value inputs[] = {
        Ort::Value::CreateTensor<float>(m.memory, input.data(), input.size(), input_shape, 2),
        Ort::Value::CreateTensor<float>(m.memory, state.data(), state.size(), state_shape, 3),
        Ort::Value::CreateTensor<std::int64_t>(m.memory, &sr, 1, sr_shape, 1),
    };
    auto outputs = m.session.Run(m.run_options, kInputNames, inputs, 3, kOutputNames, 2);
    if (outputs.size() != 2) return fail("missing outputs");
    auto out_count = outputs[0].GetTensorTypeAndShapeInfo().GetElementCount();
    if (out_count == 0) return fail("empty output");
    float probability = outputs[0].GetTensorData<float>()[0];
    auto state_count = outputs[1].GetTensorTypeAndShapeInfo().GetElementCount();
    if (state_count != kStateSize)
      return fail("state has " + std::to_string(state_count) + " values");
    const float* next = outputs[1].GetTensorData<float>();
    std::copy(next, next + kStateSize, state_.begin());
    probabilities.push_back(probability);
  } catch (const Ort::Exception& e) {
    return fail(e.what());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  ++windows_;
  return {};
}

std::expected<void, AcousticError> Pass::push(const SileroVad& model,
                                              std::span<const float> samples,
                                              std::vector<float>& probabilities) {
  while (!samples.empty()) {
    std::size_t take = std::min(samples.size(), kWindow - filled_);
    std::copy_n(samples.begin(), take, input_.begin() + kContext + filled_);
    filled_ += take;
    samples = samples.subspan(take);
    if (filled_ == kWindow) {
      if (auto ran = run_window(model, probabilities); !ran) return ran;
      filled_ = 0;
      // The window's last samples are the next window's context.
      std::copy(input_.end() - kContext, input_.end(), input_.begin());
    }
  }
  return {};
}

std::expected<std::uint64_t, AcousticError> Pass::finish(const SileroVad& model,
                                                         std::vector<float>& probabilities) {
  if (filled_ > 0) {
    std::fill(input_.begin() + kContext + filled_, input_.end(), 0.0f);
    if (auto ran = run_window(model, probabilities); !ran) return std::unexpected(ran.error());
    filled_ = 0;
  }
  return windows_;
}

Flags gate(std::span<const float> p, std::uint32_t dilate_frames, float on, float off) {
  Flags raw(p.size());
  bool speech = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    speech = speech ? p[i] >= off : p[i] >= on;  // NaN compares false
    raw[i] = speech;
  }
  return track::dilate(raw, dilate_frames);
}

}  // namespace vx_acoustic::vad
