#include "vx_jobs/edits.hpp"

#include <blake3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "vx_jobs/folder.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/plan_json.hpp"
#include "vx_jobs/edits_json.hpp"
#include "vx_jobs/loaders.hpp"

namespace vx_jobs::edits {
namespace fs = std::filesystem;
namespace files = vx_core::files;
namespace plan = vx_core::schema::plan;

namespace {
constexpr std::string_view kReviewDirStep = "creating review dir";
constexpr std::string_view kTightSignal = "user: tight cut through speech";

std::string blake3_hex(std::string_view text) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, text.data(), text.size());
  std::uint8_t digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&hasher, digest, sizeof digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof digest);
  for (std::uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

void push_undo(History& h, Step step) {
  h.undo.push_back(std::move(step));
  if (h.undo.size() > kUndoLimit)
    h.undo.erase(h.undo.begin(), h.undo.begin() + (h.undo.size() - kUndoLimit));
}

// Moves the last step of `from` to the caller and pushes the current state
// onto `to` (through `push`).
template <class Push>
std::expected<Step, std::string> take_step(std::vector<Step>& from, std::string_view empty_text,
                                           const PlanEdits& current,
                                           const History::LayersNow& layers, Push push) {
  if (from.empty()) return std::unexpected(std::string(empty_text));
  Step taken = std::move(from.back());
  from.pop_back();
  Step now{current, taken.correction, std::nullopt};
  if (taken.layers && layers) now.layers = layers();
  push(std::move(now));
  return taken;
}
}  // namespace

UserCut UserCut::moved(const plan::Cut& cut, SampleTime new_in, SampleTime new_out) {
  UserCut u;
  u.a_in = new_in;
  u.a_out = new_out;
  u.label = cut.label == CutLabel::Pause ? CutLabel::Manual : cut.label;
  u.origin = CutOrigin::User;
  u.word_range = cut.word_range;
  const bool tight =
      std::find(cut.signals.begin(), cut.signals.end(), kTightSignal) != cut.signals.end();
  u.pin = {tight, tight};
  return u;
}

bool PlanEdits::empty() const {
  return disabled.empty() && added.empty() && gaps.empty() && exact.empty() && order.empty();
}

std::string PlanEdits::hash() const {
  if (empty()) return {};
  auto text = vx_core::json::to_json(*this, vx_core::json::Layout::Compact);
  // The edits hold no path, so writing them cannot fail.
  if (!text) {
    std::fputs("PlanEdits::hash: the edits could not be written\n", stderr);
    std::abort();
  }
  return blake3_hex(*text);
}

void History::record(PlanEdits before, std::optional<std::string> correction) {
  push_undo(*this, Step{std::move(before), std::move(correction), std::nullopt});
  redo.clear();
}

std::expected<Step, std::string> History::step_back(const PlanEdits& current,
                                                    const LayersNow& layers) {
  return take_step(undo, kNothingToUndo, current, layers,
                   [this](Step s) { redo.push_back(std::move(s)); });
}

std::expected<Step, std::string> History::step_forward(const PlanEdits& current,
                                                       const LayersNow& layers) {
  return take_step(redo, kNothingToRedo, current, layers,
                   [this](Step s) { push_undo(*this, std::move(s)); });
}

void History::squash_last(std::size_t n) {
  if (n < 2 || n > undo.size()) return;
  const std::size_t oldest = undo.size() - n;
  undo[oldest].correction.reset();
  undo[oldest].layers.reset();
  undo.resize(oldest + 1);
}

void History::attach_layers(std::optional<vx_core::json::Value> layers) {
  if (undo.empty()) return;
  undo.back().layers = layers ? std::move(*layers) : vx_core::json::Value(nullptr);
}

fs::path edits_path(const fs::path& review_dir) {
  return review_dir / "edits.json";
}
fs::path history_path(const fs::path& review_dir) {
  return review_dir / "history.json";
}

PlanEdits load_edits(const fs::path& review_dir) {
  return loaders::load_or_empty<PlanEdits>(loaders::rows::plan_edits, edits_path(review_dir));
}

History load_history(const fs::path& review_dir) {
  return loaders::load_or_empty<History>(loaders::rows::edits_history, history_path(review_dir));
}

HistoryState history_state(const fs::path& review_dir) {
  const History history = load_history(review_dir);
  return {history.can_undo(), history.can_redo()};
}

std::expected<void, FileError> save_edits(const fs::path& review_dir, const PlanEdits& edits) {
  if (edits.empty()) {
    std::error_code ignored;
    fs::remove(edits_path(review_dir), ignored);
    return {};
  }
  if (auto made = detail::make_folder(review_dir, kReviewDirStep); !made) return made;
  return files::save_json(edits_path(review_dir), edits);
}

std::expected<void, FileError> save_history(const fs::path& review_dir, const History& history) {
  if (auto made = detail::make_folder(review_dir, kReviewDirStep); !made) return made;
  return files::save_json(history_path(review_dir), history,
                          vx_core::record::TextStyle{vx_core::record::Layout::Compact});
}

std::int64_t nearest_keep_edge(const plan::EditPlan& plan, std::int64_t to) {
  std::int64_t best = to;
  std::uint64_t best_distance = UINT64_MAX;
  auto consider = [&](std::int64_t edge) {
    const std::uint64_t d = edge >= to
                                ? static_cast<std::uint64_t>(edge) - static_cast<std::uint64_t>(to)
                                : static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(edge);
    if (d < best_distance) best_distance = d, best = edge;
  };
  for (const auto& k : plan.keeps) {
    consider(k.a_in.value);
    consider(k.a_out.value);
  }
  return best;
}

std::optional<std::size_t> word_around(const vx_core::schema::transcript::Transcript& transcript,
                                       std::int64_t at) {
  for (std::size_t i = 0; i < transcript.words.size(); ++i) {
    const auto& w = transcript.words[i];
    const bool aligned = w.aligned_start && w.aligned_end && *w.aligned_start < *w.aligned_end;
    const std::int64_t start = aligned ? w.aligned_start->value : w.start.value;
    const std::int64_t end = aligned ? w.aligned_end->value : w.end.value;
    if (start < at && at < end) return i;
  }
  return std::nullopt;
}

}  // namespace vx_jobs::edits
