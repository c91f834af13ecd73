#pragma once
// Steps of merged (compound) clips: the files a concat list names, the
// fingerprints that key a cached picture, and where a compound's picture
// stands on the keeps of an edit plan.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <algorithm>
#include <array>
#include <expected>
#include <functional>
#include <optional>

#include "vx_animate/animate.hpp"
#include "vx_color/grade.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/captions.hpp"
#include "vx_render/layers.hpp"

namespace vx_jobs::compound {

// The paths of the "file '...'" lines of a concat list, unescaped as written.
std::vector<std::string> concat_list_files(std::string_view list);

// "<path>:<size>:<mtime>" per file, read from metadata only; a part that
// cannot be read is left empty.
std::vector<std::string> file_fingerprints(std::span<const std::string> paths);

struct Crop {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
};
// One picture per keep that some source span of the compound overlaps,
// placed at the keep's output start less `offset`.
std::vector<vx_core::schema::plan::MergedPicture> merged_pictures(
    std::span<const vx_core::schema::plan::Keep> keeps, std::span<const std::int64_t> out_starts,
    std::span<const std::pair<std::int64_t, std::int64_t>> spans, const std::string& picture,
    std::int64_t offset, const Crop& crop);

// The render's three layer groups, bottom to top.
enum class Group : std::uint8_t { UnderStyle, UnderCaptions, OnTop };
template <class Item>
struct Placed {
  Group group = Group::OnTop;
  std::size_t index = 0;
  Item item;
};

// Puts items into their groups: each at its index in the group as it stood
// before (in front of the item that held it), entries of one index landing
// in the reverse of their order.
template <class Item>
void place_in(std::array<std::vector<Item>, 3>& groups, std::vector<Placed<Item>> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a.group != b.group) return a.group < b.group;
    return a.index > b.index;
  });
  for (auto& e : entries) {
    auto& list = groups[static_cast<std::size_t>(e.group)];
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(e.index, list.size())),
                std::move(e.item));
  }
}

// One merged clip as an export hands it on: where it lies on the output, in
// samples at the plan's rate, the clips it joins and the source spans it
// covers.
struct MergedClip {
  std::uint64_t id = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::vector<std::array<std::uint32_t, 2>> clips;  // [first, last] clip numbers
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  std::vector<vx_render::layers::Item> under;  // below its captions
  std::vector<vx_render::layers::Item> over;   // above them
  // How the clip sits in the frame (place, size, timing, mask); a clip
  // without one takes no part in a render.
  std::optional<vx_render::layers::Item> frame_item;
  Group group = Group::OnTop;
  std::size_t index = 0;
  std::optional<vx_color::Params> grade;
  std::optional<vx_animate::Animation> animation;
};

// A start snapped down to the output frame it falls in, in samples at
// `rate` for a frame rate of fps[0] / fps[1]; a negative start counts as 0.
std::int64_t snapped_start(std::int64_t start, std::uint32_t rate,
                           const std::array<std::int64_t, 2>& fps);

// Where the output frame cuts its picture from the source: thousandths
// across and down (centred down without one).
struct FrameCrop {
  std::uint16_t x = 500;
  std::optional<std::uint16_t> y;
};

// The plan's records of where a merged clip's picture replaces the main
// video: per keep it covers, the picture from the keep's output start, seen
// through the source's crop window.
std::vector<vx_core::schema::plan::MergedPicture> pictures(
    const vx_core::schema::plan::EditPlan& plan, const vx_core::schema::media::VideoInfo& source,
    std::uint32_t out_width, std::uint32_t out_height, const FrameCrop& crop,
    const MergedClip& merged, const std::string& picture, const std::array<std::int64_t, 2>& fps);

// A copy of the picture the interface's player can show: its transparency
// kept (ProRes 4444), its index at the front. Made once, beside the picture.
std::expected<std::filesystem::path, std::string> preview_copy(
    const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& picture);

// Removes from the job's "merged" folder every file that belongs to none of
// the pictures in use (a picture, its captions video and its preview share
// the name before the first dot).
void prune(const std::filesystem::path& job_dir, std::span<const std::filesystem::path> in_use);

// An ASS script cut by its dialogue lines' middle times: the lines the
// classifier gives a merged clip's id go to that clip's script (its own
// complete script, the common header first), all others stay in the main
// text. Parts come in the order of their first line.
using Classifier = std::function<std::optional<std::uint64_t>(double seconds)>;
struct SplitText {
  std::string main;
  std::vector<std::pair<std::uint64_t, std::string>> parts;
};
SplitText split_ass(std::string_view text, const Classifier& classify);

// A clip of the main video as placed on the output, in samples.
struct PlacedClip {
  std::int32_t number = 0;
  bool admitted = false;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// The export's burned-in captions cut into the part each merged clip draws
// inside its own picture and the rest for the main render. The files are
// written into `work` as "{prefix}_rest.ass", "{prefix}_m{id}.ass" and, for
// captions behind the person, "{prefix}_behind_rest.ass".
struct SplitCaptions {
  vx_render::video::Subtitles rest;
  std::vector<std::pair<std::uint64_t, vx_render::video::Subtitles>> merged;
};
std::expected<SplitCaptions, std::string> split(const vx_render::video::Subtitles& captions,
                                                std::span<const MergedClip> merged,
                                                std::span<const PlacedClip> placed,
                                                std::uint32_t rate,
                                                const std::filesystem::path& work,
                                                std::string_view prefix);

// A complete, stable text of every field of a layer item, and the identity
// ("<path>:<size>:<mtime>") of every file it reads: its source, its glass
// card, its mask, its LUT and, for framed drawings, each frame its list
// names. Both key cached pictures, so any change to the item redraws.
std::string item_text(const vx_render::layers::Item& item);
std::vector<std::string> item_files(const vx_render::layers::Item& item);

// A BT.709 video over the whole frame from its first frame, during
// [start, end) seconds: how drawn pictures join a render.
vx_render::layers::Item full_frame_video(const std::filesystem::path& path, double start,
                                         double end, std::uint32_t width, std::uint32_t height);

// How an animated merged clip's item is rendered with its animation.
using Animate = std::function<std::expected<vx_render::layers::Item, std::string>(
    const vx_render::layers::Item&, const vx_animate::Animation&)>;

// A merged clip as one render layer item: its frame item showing the drawn
// picture from its frame-snapped start, its grade baked into a cube in
// `luts_root` (the default cache root when none). Nothing for a clip
// without a frame item.
std::expected<std::optional<Placed<vx_render::layers::Item>>, std::string> item(
    const MergedClip& merged, const std::filesystem::path& picture, std::uint32_t rate,
    const std::array<std::int64_t, 2>& fps, const Animate& animate,
    const std::optional<std::filesystem::path>& luts_root = std::nullopt);

// Merged clips with spans as full-frame items over their time, then the
// placed items, for editors that take one flat list.
std::vector<vx_render::layers::Item> flattened(
    std::span<const std::pair<MergedClip, std::filesystem::path>> merged,
    std::span<const Placed<vx_render::layers::Item>> placed, std::uint32_t rate,
    const std::array<std::int64_t, 2>& fps, std::uint32_t width, std::uint32_t height);

// Where pictures are drawn and at what size and rate; `rate` counts the
// ticks of the merged clips' and transitions' times (1 when below 1).
struct DrawContext {
  std::filesystem::path folder;
  const vx_media::sidecar::Sidecar* runner = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t num = 30;
  std::int64_t den = 1;
  std::uint32_t rate = 48000;
  const vx_media::sidecar::CancelToken* cancel = nullptr;
};

// The merged clip drawn once over a transparent frame (its under items, its
// own captions, its over items) into a cached ProRes 4444 picture named by
// everything that shapes it; an unchanged clip is not drawn again.
std::expected<std::filesystem::path, std::string> picture(
    const DrawContext& context, const MergedClip& merged,
    const std::optional<vx_render::video::Subtitles>& captions);

}  // namespace vx_jobs::compound
