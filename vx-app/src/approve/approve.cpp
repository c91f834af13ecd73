#include "vx_app/edits/approve.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "vx_app/edits/approve_json.hpp"
#include "vx_app/loaders.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"

namespace vx_app::approve {

namespace fs = std::filesystem;
namespace files = vx_core::files;
namespace json = vx_core::json;
namespace plan = vx_core::schema::plan;

namespace {

bool approve_same_digest(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::optional<SpanLabel> approve_span_label(plan::CutLabel label) {
  // The labels share their names; pause, manual, tighten and outside_clip
  // have none among the span labels.
  if (auto got = json::from_value<SpanLabel>(json::Value(std::string(plan::name(label)))))
    return *got;
  return std::nullopt;
}

// Appends one line and syncs it; "opening" or "writing" fails.
std::expected<void, std::string> approve_append(const fs::path& file, std::string_view line,
                                                const fs::path& corpus_dir) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return std::unexpected("opening manifest.jsonl in " + corpus_dir.string() + ": " +
                           std::strerror(errno));
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = errno;
      ::close(fd);
      return std::unexpected("writing manifest.jsonl in " + corpus_dir.string() + ": " +
                             std::strerror(e));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  const bool synced = ::fsync(fd) == 0;
  const int e = errno;
  ::close(fd);
  if (!synced)
    return std::unexpected("writing manifest.jsonl in " + corpus_dir.string() + ": " +
                           std::strerror(e));
  return {};
}

}  // namespace

std::expected<void, std::string> set_approved(const fs::path& review_dir,
                                              const std::optional<std::string>& plan_key) {
  const fs::path file = review_dir / "approval.json";
  if (!plan_key) {
    std::error_code ignored;
    fs::remove(file, ignored);
    return {};
  }
  if (auto made = files::create_folders(review_dir); !made)
    return std::unexpected("saving approval: " + made.error().text());
  if (auto saved = files::save_json(file, Approval{*plan_key}, {vx_core::record::Layout::Compact});
      !saved)
    return std::unexpected("saving approval: " + saved.error().text());
  return {};
}

bool is_approved(const fs::path& review_dir, std::string_view plan_key) {
  auto read =
      vx_jobs::loaders::load<Approval>(loaders::rows::approval, review_dir / "approval.json");
  return read && *read && (*read)->plan_key == plan_key;
}

std::string corpus_id(std::string_view blake3_hex) {
  return "vx-" + std::string(blake3_hex.substr(0, 12));
}

std::string approval_notes(std::uint32_t pause_cap_ms, std::string_view plan_key) {
  return "Approved in Vantrel 1.0.4 at the " + std::to_string(pause_cap_ms) +
         " ms pause cap (plan " + std::string(plan_key.substr(0, 12)) +
         "). words_gt is the refined transcript: correct it before scoring.";
}

CorpusLabel labels(const plan::EditPlan& plan,
                   const std::vector<vx_core::schema::transcript::Word>* words, std::string notes) {
  CorpusLabel out;
  for (const auto& k : plan.keeps) out.approved_keeps.push_back({k.a_in.value, k.a_out.value});
  if (words)
    for (const auto& w : *words)
      out.words_gt.push_back({w.text + w.punct, w.start.value,
                              w.end.value > w.start.value ? w.end.value : w.start.value + 1});
  const std::size_t count = out.words_gt.size();
  for (const auto& c : plan.cuts) {
    if (!c.enabled || !c.word_range) continue;
    const auto label = approve_span_label(c.label);
    const auto [first, last] = *c.word_range;
    if (!label || first > last || last >= count) continue;
    out.retake_spans.push_back({first, last, *label});
  }
  std::ranges::stable_sort(out.retake_spans, [](const RetakeSpan& a, const RetakeSpan& b) {
    return std::pair(a.first_word, a.last_word) < std::pair(b.first_word, b.last_word);
  });
  const auto repeats = std::ranges::unique(out.retake_spans);
  out.retake_spans.erase(repeats.begin(), repeats.end());
  out.notes = std::move(notes);
  return out;
}

std::vector<std::string> label_errors(std::string_view id, const CorpusLabel& label) {
  std::vector<std::string> out;
  const std::string head(id);
  const auto& keeps = label.approved_keeps;
  for (std::size_t i = 0; i < keeps.size(); ++i)
    if (keeps[i][0] >= keeps[i][1])
      out.push_back(head + ": approved_keeps[" + std::to_string(i) + "] is empty or reversed");
  for (std::size_t i = 1; i < keeps.size(); ++i)
    if (keeps[i][0] < keeps[i - 1][1])
      out.push_back(head + ": approved_keeps[" + std::to_string(i) +
                    "] overlaps or is out of order");
  const auto& words = label.words_gt;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i].start >= words[i].end)
      out.push_back(head + ": words_gt[" + std::to_string(i) + "] " + json::quote(words[i].text) +
                    " has start >= end");
  const auto& spans = label.retake_spans;
  for (std::size_t i = 0; i < spans.size(); ++i)
    if (spans[i].last_word < spans[i].first_word || spans[i].last_word >= words.size())
      out.push_back(head + ": retake_spans[" + std::to_string(i) + "] [" +
                    std::to_string(spans[i].first_word) + ", " +
                    std::to_string(spans[i].last_word) + "] invalid for " +
                    std::to_string(words.size()) + " words");
  return out;
}

ManifestEntry manifest_entry(const LabelMedia& media) {
  ManifestEntry e;
  e.id = corpus_id(media.blake3);
  e.speaker_id = "unassigned";
  e.split = Split::Tune;
  e.path = media.path.string();
  e.blake3 = media.blake3;
  e.duration_s = media.samples == 0 || media.sample_rate == 0
                     ? 0.0
                     : static_cast<double>(media.samples) / media.sample_rate;
  e.sr = media.sample_rate;
  if (media.video) {
    const auto& fps =
        media.video->avg_frame_rate ? media.video->avg_frame_rate : media.video->r_frame_rate;
    if (fps) e.fps = fps->to_string();
    if (media.video->hdr != vx_core::schema::media::Hdr::Sdr) e.tags.push_back(Tag::Hdr);
    if (media.video->is_vfr) e.tags.push_back(Tag::Vfr);
  }
  using vx_core::schema::speech::RoomClass;
  if (media.room == RoomClass::Noisy) e.tags.push_back(Tag::Noisy);
  if (media.room == RoomClass::MusicBed) e.tags.push_back(Tag::MusicBed);
  return e;
}

std::expected<std::vector<ManifestEntry>, std::string> load_manifest(const fs::path& file) {
  auto text = files::read_all(file);
  if (!text) return std::unexpected(text.error().text());
  std::vector<ManifestEntry> out;
  std::size_t n = 0;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    ++n;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.starts_with("//")) continue;
    auto entry = json::parse_json_text<ManifestEntry>(line);
    if (!entry) return std::unexpected("line " + std::to_string(n) + ": " + entry.error().text());
    out.push_back(std::move(*entry));
  }
  return out;
}

std::expected<fs::path, std::string> save_corpus_label(const fs::path& corpus_dir,
                                                       const LabelMedia& media,
                                                       const CorpusLabel& label) {
  const std::string id = corpus_id(media.blake3);
  if (auto problems = label_errors(id, label); !problems.empty()) {
    std::string joined;
    for (const auto& p : problems) joined += (joined.empty() ? "" : "; ") + p;
    return std::unexpected("the label isn't valid: " + joined);
  }
  const fs::path labels_dir = corpus_dir / "labels";
  if (auto made = files::create_folders(labels_dir, files::Reach::everyone); !made)
    return std::unexpected("creating labels/ in " + corpus_dir.string() + ": " +
                           made.error().detail);
  const fs::path manifest = corpus_dir / "manifest.jsonl";
  bool listed = false;
  std::error_code ec;
  if (fs::exists(manifest, ec)) {
    auto entries = load_manifest(manifest);
    if (!entries) return std::unexpected("reading the corpus manifest: " + entries.error());
    listed = std::ranges::any_of(*entries, [&](const ManifestEntry& e) {
      return approve_same_digest(e.blake3, media.blake3);
    });
  }
  if (!listed) {
    auto line = json::to_json(manifest_entry(media), vx_core::record::Layout::Compact);
    if (!line)
      return std::unexpected("writing manifest.jsonl in " + corpus_dir.string() + ": " +
                             line.error().message);
    if (auto added = approve_append(manifest, *line + "\n", corpus_dir); !added)
      return std::unexpected(added.error());
  }
  const fs::path label_path = labels_dir / (id + ".json");
  if (auto saved = files::save_json(label_path, label, {}, files::Reach::everyone); !saved)
    return std::unexpected("writing " + label_path.string() + ": " + saved.error().text());
  return label_path;
}

}  // namespace vx_app::approve
