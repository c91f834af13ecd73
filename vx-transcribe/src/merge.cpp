#include "vx_transcribe/merge.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vx_core/utf8.hpp"

namespace vx_transcribe::merge {

namespace {

constexpr std::int64_t kMergeUnreachable = -(std::int64_t{1} << 61);
constexpr std::int64_t kMergeGap = -10;
enum : std::uint8_t { kChoosePair = 0, kChooseCloud = 1, kChooseLocal = 2 };

// The characters of a text, each as its UTF-8 bytes.
std::vector<std::string_view> merge_chars(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = i + 1;
    while (j < s.size() && vx_core::utf8::is_continuation(static_cast<unsigned char>(s[j]))) ++j;
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool one_edit_apart(const std::vector<std::string_view>& x,
                    const std::vector<std::string_view>& y) {
  const auto& longer = x.size() >= y.size() ? x : y;
  const auto& shorter = x.size() >= y.size() ? y : x;
  if (longer.size() - shorter.size() > 1) return false;
  std::size_t i = 0, j = 0, edits = 0;
  while (i < longer.size() && j < shorter.size()) {
    if (longer[i] == shorter[j]) {
      ++i, ++j;
      continue;
    }
    if (++edits > 1) return false;
    ++i;
    if (longer.size() == shorter.size()) ++j;
  }
  return edits + (longer.size() - i) + (shorter.size() - j) <= 1;
}

// A prepared word of one side: its matching key, characters and filler mark.
struct MergeSide {
  std::string key;
  std::vector<std::string_view> chars;
  bool filler = false;
};

MergeSide merge_prepare(const words::AsrWord& w) {
  MergeSide s;
  s.key = words::normalize(w.text);
  s.filler = w.is_filler || words::is_filler_word(s.key);
  return s;
}

std::optional<std::int64_t> pair_score(const words::AsrWord& a, const MergeSide& pa,
                                       const words::AsrWord& b, const MergeSide& pb,
                                       std::int64_t tolerance, std::span<const Span> speech) {
  const bool overlap = std::max(a.start, b.start) < std::min(a.end, b.end);
  if (!overlap) {
    const std::int64_t gap = std::max(a.start, b.start) - std::min(a.end, b.end);
    const std::int64_t centres = std::abs((a.start + a.end) - (b.start + b.end)) / 2;
    const bool in_speech = std::any_of(speech.begin(), speech.end(), [&](const Span& s) {
      return s.first < a.end && a.start < s.second;
    });
    if (in_speech ? centres > tolerance : std::min(gap, centres) > tolerance) return std::nullopt;
  }
  const std::int64_t bonus = overlap ? 10 : 0;
  if (!pa.key.empty() && pa.key == pb.key) return 30 + bonus;
  if (pa.filler != pb.filler) return std::nullopt;
  if (pa.chars.size() >= 3 && pb.chars.size() >= 3 && one_edit_apart(pa.chars, pb.chars))
    return 15 + bonus;
  if (overlap) return -5 + bonus;
  return std::nullopt;
}

std::vector<TranscriberId> merge_both(TranscriberId a, TranscriberId b) {
  if (a == b) return {a};
  if (b < a) std::swap(a, b);
  return {a, b};
}

MergedWord local_alone(const words::AsrWord& w, TranscriberId local_id) {
  MergedWord m{w, {local_id}, Span{w.start, w.end}};
  m.word.speaker.reset();
  m.word.is_filler = false;
  return m;
}

}  // namespace

std::vector<MergedWord> merge_dp(std::span<const words::AsrWord> cloud, TranscriberId cloud_id,
                                 std::span<const words::AsrWord> local, TranscriberId local_id,
                                 std::int64_t tolerance, std::span<const Span> speech) {
  const std::size_t rows = cloud.size() + 1, cols = local.size() + 1;
  std::vector<std::int64_t> score(rows * cols, kMergeUnreachable);
  std::vector<std::uint8_t> choice(rows * cols, kChoosePair);
  auto at = [cols](std::size_t i, std::size_t j) { return i * cols + j; };

  std::vector<MergeSide> sa, sb;
  sa.reserve(cloud.size());
  sb.reserve(local.size());
  for (const auto& w : cloud) sa.push_back(merge_prepare(w));
  for (const auto& w : local) sb.push_back(merge_prepare(w));
  for (auto& s : sa) s.chars = merge_chars(s.key);
  for (auto& s : sb) s.chars = merge_chars(s.key);

  score[0] = 0;
  for (std::size_t j = 1; j < cols; ++j)
    score[at(0, j)] = score[at(0, j - 1)] + kMergeGap, choice[at(0, j)] = kChooseLocal;
  for (std::size_t i = 1; i < rows; ++i)
    score[at(i, 0)] = score[at(i - 1, 0)] + kMergeGap, choice[at(i, 0)] = kChooseCloud;

  for (std::size_t i = 1; i < rows; ++i) {
    for (std::size_t j = 1; j < cols; ++j) {
      std::int64_t best = kMergeUnreachable;
      std::uint8_t pick = kChoosePair;
      const std::int64_t diag = score[at(i - 1, j - 1)];
      if (diag > kMergeUnreachable) {
        if (auto s =
                pair_score(cloud[i - 1], sa[i - 1], local[j - 1], sb[j - 1], tolerance, speech);
            s && diag + *s > best)
          best = diag + *s, pick = kChoosePair;
      }
      const std::int64_t up = score[at(i - 1, j)];
      if (up > kMergeUnreachable && up + kMergeGap > best)
        best = up + kMergeGap, pick = kChooseCloud;
      const std::int64_t left = score[at(i, j - 1)];
      if (left > kMergeUnreachable && left + kMergeGap > best)
        best = left + kMergeGap, pick = kChooseLocal;
      score[at(i, j)] = best;
      choice[at(i, j)] = pick;
    }
  }

  std::vector<MergedWord> out;
  out.reserve(std::max(cloud.size(), local.size()));
  std::size_t i = cloud.size(), j = local.size();
  while (i > 0 || j > 0) {
    const std::uint8_t c = choice[at(i, j)];
    if (c == kChoosePair && i > 0 && j > 0) {
      out.push_back({cloud[i - 1], merge_both(cloud_id, local_id),
                     Span{local[j - 1].start, local[j - 1].end}});
      --i, --j;
    } else if (c == kChooseCloud && i > 0) {
      out.push_back({cloud[i - 1], {cloud_id}, std::nullopt});
      --i;
    } else {
      out.push_back(local_alone(local[j - 1], local_id));
      --j;
    }
  }
  std::reverse(out.begin(), out.end());
  std::stable_sort(out.begin(), out.end(), [](const MergedWord& x, const MergedWord& y) {
    return x.word.start < y.word.start;
  });
  return out;
}

std::vector<MergedWord> merge(std::span<const words::AsrWord> cloud, TranscriberId cloud_id,
                              std::span<const words::AsrWord> local, TranscriberId local_id,
                              std::int64_t tolerance, std::span<const Span> speech) {
  std::vector<MergedWord> out;
  out.reserve(cloud.size() + local.size());
  std::size_t ia = 0, ib = 0, ga = 0, gb = 0;
  std::optional<std::int64_t> latest_end;
  auto flush = [&] {
    auto part = merge_dp(cloud.subspan(ga, ia - ga), cloud_id, local.subspan(gb, ib - gb), local_id,
                         tolerance, speech);
    out.insert(out.end(), std::make_move_iterator(part.begin()),
               std::make_move_iterator(part.end()));
    ga = ia, gb = ib;
  };
  while (ia < cloud.size() || ib < local.size()) {
    const bool take_cloud =
        ib >= local.size() || (ia < cloud.size() && cloud[ia].start <= local[ib].start);
    const auto& w = take_cloud ? cloud[ia] : local[ib];
    if (latest_end && w.start - *latest_end > tolerance && (ia > ga || ib > gb)) flush();
    take_cloud ? ++ia : ++ib;
    latest_end = latest_end ? std::max(*latest_end, w.end) : w.end;
  }
  flush();
  return out;
}

std::vector<MergedWord> single(std::span<const words::AsrWord> words, TranscriberId id) {
  std::vector<MergedWord> out;
  out.reserve(words.size());
  for (const auto& w : words) {
    std::optional<Span> aligned;
    if (id == TranscriberId::Whisperx) aligned = Span{w.start, w.end};
    out.push_back({w, {id}, aligned});
  }
  return out;
}

}  // namespace vx_transcribe::merge
