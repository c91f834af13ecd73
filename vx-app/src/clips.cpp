#include "vx_app/media/clips.hpp"

#include <cmath>
#include <limits>
#include <system_error>

#include "vx_app/media/clips_json.hpp"
#include "vx_core/files.hpp"
#include "vx_core/log.hpp"
#include "vx_core/redact.hpp"

namespace vx_app::clips {
namespace fs = std::filesystem;

Request make_request(std::uint32_t count, double min_s, double max_s,
                     std::optional<double> target_s, std::optional<bool> thinking, bool half_price,
                     std::optional<settings::VideoOptions> defaults, bool clips_thinking) {
  double target = 0;
  if (target_s) {
    target = *target_s;
  } else {
    // Halving first keeps the middle of two huge lengths finite.
    const double half_max = std::numeric_limits<double>::max() / 2;
    target = std::abs(min_s) > half_max || std::abs(max_s) > half_max ? min_s / 2 + max_s / 2
                                                                      : (min_s + max_s) / 2;
  }
  return Request{count,
                 min_s,
                 max_s,
                 target,
                 thinking.value_or(clips_thinking),
                 half_price,
                 std::move(defaults)};
}

Request default_request(double duration_s, bool clips_thinking) {
  const double m = duration_s / 60;
  std::uint32_t count = 6;
  if (m <= 8)
    count = 3;
  else if (m <= 15)
    count = 4;
  else if (m < 25)
    count = 5;
  return Request{count, 13.0, 17.0, 15.0, clips_thinking, false, std::nullopt};
}

double summary_duration(const vx_core::json::Value* summary) {
  if (!summary) return 0;
  const auto* d = summary->find("duration_s");
  if (!d) return 0;
  using K = vx_core::json::Value::Kind;
  switch (d->kind()) {
    case K::PosInt:
      return static_cast<double>(d->as_pos_int());
    case K::NegInt:
      return static_cast<double>(d->as_neg_int());
    case K::Float:
      return d->as_float();
    default:
      return 0;
  }
}

void run_started(Project& p, Request request) {
  p.request = std::move(request);
  p.status.clear();
  p.message.reset();
  p.batch.reset();
}

bool batch_accepted(Project& p, std::string_view id, std::int64_t now) {
  if (!p.batch) {
    p.batch = BatchInfo{std::string(id), now, "in_progress", 1};
    return true;
  }
  if (p.batch->id == id) return false;
  p.batch->id = std::string(id);
  ++p.batch->requests;
  return true;
}

void run_ended(Project& p, Outcome outcome, std::string_view text) {
  switch (outcome) {
    case Outcome::finished:
      p.status = "done";
      p.message.reset();
      break;
    case Outcome::failed:
      p.status = "failed";
      p.message = vx_core::redact::public_text(text);
      break;
    case Outcome::stopped:
      p.status = "ready";
      p.message = std::string(kStoppedMessage);
      break;
    case Outcome::stopped_with_reason:
      p.status = "stopped";
      p.message = std::string(text);
      break;
  }
  if (p.batch) p.batch->status = "ended";
}

fs::path project_path(const fs::path& clips_dir) {
  return clips_dir / "project.json";
}

Project load_project(const fs::path& clips_dir) {
  auto read = vx_core::files::load_json<Project>(project_path(clips_dir));
  return read ? std::move(*read) : Project{};
}

void save_project(const fs::path& clips_dir, const Project& project) {
  std::error_code ignored;
  fs::create_directories(clips_dir, ignored);
  if (auto saved = vx_core::files::save_json(project_path(clips_dir), project); !saved)
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_app::clips",
                       "saving the clips project: " + saved.error().text());
}

std::string internal_failure(std::string_view message) {
  return "Clips stopped on an internal error: " + std::string(message);
}

}  // namespace vx_app::clips
