#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vx_animate/animate_json.hpp"
#include "vx_animate/catalog.hpp"
#include "vx_animate/eval.hpp"
#include "vx_animate/preset_json.hpp"
#include "vx_core/json.hpp"

namespace vx_animate::catalog {
namespace {

namespace rec = vx_core::record;

struct Section {
  std::string id;
  std::string name;
  std::string suits;
  std::optional<std::vector<Kind>> kinds;
  std::optional<std::string> source;
  std::optional<std::vector<std::string>> options;
  std::string note;
};

struct Limits {
  std::array<double, 2> dur = limits::kDur;
  std::array<double, 2> period = limits::kPeriod;
  double in_default = 0.4;
  double out_default = 0.3;
  std::uint32_t bypass_frames = limits::kBypassFrames;
  std::uint32_t floor_frames = limits::kFloorFrames;
  double ramp_frames = limits::kRampFrames;
  double flash_min_period = 0.75;
  double text_hold_min = 0.6;
};

struct Counts {
  std::uint64_t in = 0;
  std::uint64_t out = 0;
  std::uint64_t loop = 0;
  std::uint64_t combo = 0;
  std::uint64_t featured = 0;
  std::uint64_t text_only = 0;
};

struct Document {
  std::uint32_t version = 1;
  std::vector<Preset> presets;
  std::vector<Section> sections;
  std::vector<Strength> strengths;
  std::map<EaseChoice, std::string> easings;
  Limits limits;
  Counts counts;
};

const rec::Kind& describe(rec::Of<Section>) {
  using namespace rec;
  static const rec::Kind k = record<Section>(
      "Section", unknown::reject,
      {required("id", &Section::id), required("name", &Section::name),
       required("suits", &Section::suits), optional("kinds", &Section::kinds).omit_none(),
       optional("source", &Section::source).omit_none(),
       optional("options", &Section::options).omit_none(), required("note", &Section::note)});
  return k;
}

const rec::Kind& describe(rec::Of<Limits>) {
  using namespace rec;
  static const rec::Kind k = record<Limits>(
      "Limits", unknown::reject,
      {required("dur", &Limits::dur), required("period", &Limits::period),
       required("in_default", &Limits::in_default), required("out_default", &Limits::out_default),
       required("bypass_frames", &Limits::bypass_frames),
       required("floor_frames", &Limits::floor_frames),
       required("ramp_frames", &Limits::ramp_frames),
       required("flash_min_period", &Limits::flash_min_period),
       required("text_hold_min", &Limits::text_hold_min)});
  return k;
}

const rec::Kind& describe(rec::Of<Counts>) {
  using namespace rec;
  static const rec::Kind k = record<Counts>(
      "Counts", unknown::reject,
      {required("in", &Counts::in), required("out", &Counts::out), required("loop", &Counts::loop),
       required("combo", &Counts::combo), required("featured", &Counts::featured),
       required("text_only", &Counts::text_only)});
  return k;
}

const rec::Kind& describe(rec::Of<Document>) {
  using namespace rec;
  static const rec::Kind k = record<Document>(
      "Document", unknown::reject,
      {required("version", &Document::version), required("presets", &Document::presets),
       required("sections", &Document::sections), required("strengths", &Document::strengths),
       required("easings", &Document::easings), required("limits", &Document::limits),
       required("counts", &Document::counts)});
  return k;
}

std::vector<Section> section_rows() {
  return {
      Section{.id = "caption_looks",
              .name = "Caption looks",
              .suits = "T",
              .kinds = std::vector{Kind::In, Kind::Out},
              .source = "text_animations",
              .options = std::nullopt,
              .note = "The caption looks' own animations, played exactly as on captions "
                      "(vx_jobs::text_anim): a text box's In/Out picks one of them or a preset, "
                      "never both."},
      Section{.id = "logo_draw",
              .name = "Logo draw",
              .suits = "L",
              .kinds = std::vector{Kind::In},
              .source = "logo animation (vx_jobs::logos::Animation)",
              .options = std::vector<std::string>{"written", "outline", "wipe"},
              .note = "Drives the logo's own drawing (Written, Outline, Wipe); an In preset "
                      "stacks on top."},
      Section{.id = "mg_template",
              .name = "Motion graphics",
              .suits = "L",
              .kinds = std::nullopt,
              .source = std::nullopt,
              .options = std::nullopt,
              .note = "This template already moves; added animation stacks on top."},
  };
}

Counts counted(const std::vector<Preset>& presets) {
  Counts c;
  for (const auto& p : presets) {
    switch (p.kind) {
      case Kind::In:
        ++c.in;
        break;
      case Kind::Out:
        ++c.out;
        break;
      case Kind::Loop:
        ++c.loop;
        break;
      case Kind::Combo:
        ++c.combo;
        break;
    }
    c.featured += p.featured ? 1 : 0;
    c.text_only += p.text_only ? 1 : 0;
  }
  return c;
}

// The built-in data always converts; a failure is a broken description.
template <class T>
vx_core::json::Value value_of(const T& v) {
  auto out = vx_core::json::to_value(v);
  if (!out) {
    std::fprintf(stderr, "the catalogue converts to JSON: %s\n", out.error().text().c_str());
    std::abort();
  }
  return std::move(*out);
}

}  // namespace

vx_core::json::Value sections() {
  return value_of(section_rows());
}

vx_core::json::Value json() {
  Document doc;
  doc.presets = presets();
  doc.sections = section_rows();
  doc.strengths = {Strength::Subtle, Strength::Normal, Strength::Punchy};
  doc.easings = {{EaseChoice::Default, "the preset's own"},
                 {EaseChoice::Smooth, "outCubic / inCubic"},
                 {EaseChoice::Snappy, "outExpo / inExpo"},
                 {EaseChoice::Gentle, "inOutSine"},
                 {EaseChoice::Overshoot, "outBack / inBack"},
                 {EaseChoice::Bouncy, "spring(0.5 s, 0.3)"},
                 {EaseChoice::Linear, "linear"}};
  doc.counts = counted(doc.presets);
  return value_of(doc);
}

}  // namespace vx_animate::catalog
