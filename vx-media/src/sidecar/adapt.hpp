#pragma once
// The one place that knows which ffmpeg is installed. Builders write the
// argument vectors of the ffmpeg the system was made for; each row of the
// adaptation table rewrites one feature this ffmpeg lacks into what it has.
// Whether it lacks it is asked of the installed ffmpeg itself (its encoder
// and hardware-method lists, small probe runs), only when an argument vector
// uses the feature, and once per program per process.

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vx_media/error.hpp"

namespace vx_media::sidecar::detail {

// What an ffmpeg supports of the features the builders use.
class Capabilities {
 public:
  virtual ~Capabilities() = default;
  virtual bool encoder(std::string_view name) = 0;
  virtual bool hwaccel(std::string_view name) = 0;
  // "-/filter_complex FILE": an option's value read from a file.
  virtual bool option_from_file() = 0;
  virtual bool enc_time_base_demux() = 0;
  // "-display_rotation DEG" before an input.
  virtual bool display_rotation() = 0;
  virtual bool setparams_alpha_mode() = 0;
  // A frame side-data type the sidedata filter knows.
  virtual bool sidedata_type(std::string_view type) = 0;
};

// Runs ffmpeg with the arguments (after the program); true when it exited
// with status 0; its standard output goes to `out`.
using ProbeRun = std::function<bool(const std::vector<std::string>& args, std::string& out)>;

// Asks the installed ffmpeg, each question once.
class ProbedCapabilities final : public Capabilities {
 public:
  explicit ProbedCapabilities(ProbeRun run) : run_(std::move(run)) {}
  bool encoder(std::string_view name) override;
  bool hwaccel(std::string_view name) override;
  bool option_from_file() override;
  bool enc_time_base_demux() override;
  bool display_rotation() override;
  bool setparams_alpha_mode() override;
  bool sidedata_type(std::string_view type) override;

 private:
  bool listed(const std::string& listing, std::string_view name);
  bool runs(const std::string& key, std::vector<std::string> options);

  ProbeRun run_;
  std::mutex mutex_;
  std::map<std::string, bool, std::less<>> answers_;
  std::map<std::string, std::string, std::less<>> listings_;
};

// The capabilities of the ffmpeg at `program`; `run` is used for its probes.
Capabilities& capabilities_of(const std::filesystem::path& program, ProbeRun run);

struct Adapted {
  std::vector<std::string> args;
  // Adapted copies of graph files, to be removed after the run.
  std::vector<std::filesystem::path> temporary_files;
};

// Where a row runs: the messages of a failure name the run's stage and file.
struct AdaptContext {
  std::string_view stage;
  const std::filesystem::path& path;
};

struct AdaptRow {
  std::string_view name;
  std::expected<void, MediaError> (*apply)(Adapted& out, Capabilities& caps,
                                           const AdaptContext& where);
};
// The rows, in the order they are applied to an argument vector.
const std::vector<AdaptRow>& adaptation_table();

// Graph text for this ffmpeg: filters and options it lacks whose effect is
// already its default are dropped.
std::string adapt_graph(std::string graph, Capabilities& caps);

// The caller's ffmpeg arguments rewritten for this ffmpeg. Fails only when an
// adapted graph file cannot be written.
std::expected<Adapted, MediaError> adapt_args(const std::vector<std::string>& args,
                                              Capabilities& caps, std::string_view stage,
                                              const std::filesystem::path& path);

}  // namespace vx_media::sidecar::detail
