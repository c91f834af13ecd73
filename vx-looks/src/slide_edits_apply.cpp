// One slide edit operation applied to a job's slide edits, with its own undo
// and redo kept in the same file.

#include <algorithm>

#include "vx_looks/slide_edits.hpp"

namespace vx_jobs::slide_edits {
namespace {

using analyze::JobError;

// The AI slide whose anchor is word `n`: the first in plan order.
std::optional<SlideContent> ai_version(std::span<const explainer::Slide> slides,
                                       std::span<const ExplainerWord> words, std::uint32_t n) {
  for (const auto& slide : slides) {
    if (slide.appear_word < words.size() && words[slide.appear_word].i == n)
      return anchored(slide, words);
  }
  return std::nullopt;
}

void remove_all(std::vector<std::uint32_t>& list, std::uint32_t n) {
  std::erase(list, n);
}

void add_once(std::vector<std::uint32_t>& list, std::uint32_t n) {
  if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
}

struct Changed {
  Snapshot snap;
  SlideChange change;
};

std::expected<Changed, std::string_view> change_of(const Snapshot& now, const SlideOp& op,
                                                   std::span<const explainer::Slide> slides,
                                                   std::span<const ExplainerWord> words) {
  Changed out{now, {}};
  Snapshot& w = out.snap;
  SlideChange& c = out.change;
  if (const auto* grow = std::get_if<SetGrow>(&op)) {
    w.grow = grow->word;
    c.tags = {"timing"};
    c.kind = "grow";
    return out;
  }
  const std::string& key = std::visit(
      [](const auto& o) -> const std::string& {
        if constexpr (requires { o.key; })
          return o.key;
        else {
          static const std::string none;
          return none;
        }
      },
      op);
  auto parsed = parse_key(key);
  if (!parsed) return std::unexpected(kUnknownSlide);
  const std::uint32_t n = parsed->n;
  auto edit = w.slides.end();
  if (parsed->of == SlideKey::Of::edit) {
    edit = std::find_if(w.slides.begin(), w.slides.end(),
                        [&](const SlideEdit& e) { return e.id == n; });
    if (edit == w.slides.end()) return std::unexpected(kSlideGone);
  }
  const bool claude = parsed->of == SlideKey::Of::claude;

  if (const auto* set = std::get_if<Set>(&op)) {
    c.kind = "edit";
    c.user = set->slide;
    if (claude) {
      c.claude = ai_version(slides, words, n);
      c.tags = differences(c.claude, set->slide);
      w.slides.push_back({w.next_id, n, set->slide, c.claude});
      ++w.next_id;
    } else {
      c.claude = edit->claude;
      c.tags = differences(edit->slide, set->slide);
      edit->slide = set->slide;
    }
  } else if (std::holds_alternative<Delete>(op)) {
    c.kind = "delete";
    c.tags = {"deleted"};
    if (claude) {
      c.claude = ai_version(slides, words, n);
      add_once(w.deleted, n);
    } else {
      c.claude = edit->claude;
      auto from = edit->from;
      w.slides.erase(edit);
      if (from) add_once(w.deleted, *from);
    }
  } else {  // Reset
    c.kind = "reset";
    c.tags = {"reset"};
    if (claude) {
      c.claude = ai_version(slides, words, n);
      remove_all(w.deleted, n);
    } else {
      auto from = edit->from;
      c.user = edit->slide;
      w.slides.erase(edit);
      if (from) {
        remove_all(w.deleted, *from);
        c.claude = ai_version(slides, words, *from);
      }
    }
  }
  return out;
}

}  // namespace

Recorder log_recorder(SlideSource source, std::filesystem::path log) {
  return [source = std::move(source), log = std::move(log)](const SlideChange& change) {
    auto entry = correction(source, change.kind, change.claude, change.user);
    if (!corrections::append(log, entry)) return std::optional<std::string>();
    return std::optional<std::string>(entry.id);
  };
}

std::expected<Applied, JobError> apply(const std::filesystem::path& review_dir,
                                       std::span<const explainer::Slide> slides,
                                       std::span<const ExplainerWord> words, const SlideOp& op,
                                       const Recorder& record) {
  SlideEdits edits = load(review_dir);
  Applied out;
  const bool undo = std::holds_alternative<Undo>(op);
  if (undo || std::holds_alternative<Redo>(op)) {
    auto& from = undo ? edits.undo : edits.redo;
    auto& to = undo ? edits.redo : edits.undo;
    if (!from.empty()) {
      Step taken = std::move(from.back());
      from.pop_back();
      to.push_back({edits.now, taken.correction});
      edits.now = std::move(taken.snap);
      out.correction = std::move(taken.correction);
    }
  } else {
    auto changed = change_of(edits.now, op, slides, words);
    if (!changed) {
      return std::unexpected(JobError(
          JobError::Failed{file_path(review_dir), std::string(changed.error()), "review"}));
    }
    if (changed->snap == edits.now) {
      out.edits = std::move(edits);
      return out;
    }
    out.correction = record ? record(changed->change) : std::nullopt;
    edits.undo.push_back({std::move(edits.now), out.correction});
    edits.redo.clear();
    edits.now = std::move(changed->snap);
    if (edits.undo.size() > kMaxUndo)
      edits.undo.erase(edits.undo.begin(), edits.undo.begin() + static_cast<std::ptrdiff_t>(
                                                                    edits.undo.size() - kMaxUndo));
    out.change = std::move(changed->change);
  }
  if (auto saved = save(review_dir, edits); !saved) {
    return std::unexpected(
        JobError(JobError::Failed{saved.error().path, saved.error().text(), "review"}));
  }
  out.edits = std::move(edits);
  return out;
}

}  // namespace vx_jobs::slide_edits
