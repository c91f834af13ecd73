#pragma once
// Helpers of the timeline tests: a probed-looking source and a plan over it
// described in frames, and the real parsers every written timeline is read
// back with.

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_nle/nle.hpp"

namespace nle_support {

using vx_core::rational::Rational;
using vx_core::schema::media::AudioInfo;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;
using vx_core::schema::plan::EditPlan;
using vx_core::schema::plan::Keep;

inline Rational rat(std::int64_t n, std::int64_t d) {
  return *Rational::make(n, d);
}

// A source at `rate` whose time base divides each frame into `ticks`.
inline MediaInfo source(Rational rate, std::int64_t frames, std::uint32_t channels = 2,
                        std::int64_t ticks = 512, std::string path = "/media/Talk take.mov") {
  MediaInfo m;
  m.path = path;
  m.blake3 = "b3-source";
  VideoInfo v;
  v.width = 1920;
  v.height = 1080;
  v.time_base = *vx_core::time::TimeBase::make(rat(rate.den(), rate.num() * ticks));
  v.avg_frame_rate = rate;
  v.r_frame_rate = rate;
  v.duration_ts = frames * ticks;
  m.video = v;
  if (channels) {
    AudioInfo a;
    a.sample_rate = *vx_core::time::SampleRate::make(48000);
    a.channels = channels;
    m.audio.push_back(a);
  }
  return m;
}

// The pts of frame f of a source whose frames are a whole number of ticks.
inline std::int64_t pts_of(const MediaInfo& m, std::int64_t f) {
  const Rational rate = *m.video->avg_frame_rate;
  Rational ticks = *rat(rate.den(), rate.num()).checked_div(m.video->time_base.get());
  EXPECT_EQ(ticks.den(), 1) << "frames are not a whole number of ticks";
  return m.video->start_pts + f * ticks.num();
}

struct KeepFrames {
  std::int64_t in, out;
};

// A plan over `m` keeping the given frame ranges, with gaps (keep index,
// frames at the plan's rate).
inline EditPlan plan_over(const MediaInfo& m, std::vector<KeepFrames> keeps,
                          std::vector<std::pair<std::uint32_t, std::uint32_t>> gaps = {}) {
  EditPlan p;
  p.media_blake3 = m.blake3;
  p.source_rate = *vx_core::time::SampleRate::make(48000);
  p.fps = *vx_core::time::FrameRate::make(*m.video->avg_frame_rate);
  for (auto k : keeps) p.keeps.push_back(Keep{{}, {}, pts_of(m, k.in), pts_of(m, k.out)});
  for (auto [before, frames] : gaps) p.gaps.push_back({before, frames, 0});
  return p;
}

inline vx_nle::TimelineInput input_for(const MediaInfo& m, std::string name = "Talk take Vantrel") {
  vx_nle::TimelineInput in;
  in.name = std::move(name);
  in.media_url = m.path.string();
  return in;
}

// A document read by libxml2 with XPath over it; parse errors fail the test.
class XmlDoc {
 public:
  explicit XmlDoc(const std::string& text) {
    doc_ = xmlReadMemory(text.data(), static_cast<int>(text.size()), "timeline.xml", "UTF-8",
                         XML_PARSE_NONET);
    if (doc_) ctx_ = xmlXPathNewContext(doc_);
  }
  ~XmlDoc() {
    if (ctx_) xmlXPathFreeContext(ctx_);
    if (doc_) xmlFreeDoc(doc_);
  }
  XmlDoc(const XmlDoc&) = delete;
  XmlDoc& operator=(const XmlDoc&) = delete;
  bool ok() const { return doc_ != nullptr; }

  // The string value of every node the expression selects, in document order.
  std::vector<std::string> all(const std::string& xpath) const {
    std::vector<std::string> out;
    if (!ctx_) return out;
    xmlXPathObjectPtr r =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx_);
    if (!r) return out;
    if (r->nodesetval)
      for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
        xmlChar* s = xmlNodeGetContent(r->nodesetval->nodeTab[i]);
        out.emplace_back(s ? reinterpret_cast<const char*>(s) : "");
        xmlFree(s);
      }
    xmlXPathFreeObject(r);
    return out;
  }
  std::string one(const std::string& xpath) const {
    auto v = all(xpath);
    EXPECT_EQ(v.size(), 1u) << xpath;
    return v.empty() ? std::string() : v.front();
  }
  std::size_t count(const std::string& xpath) const { return all(xpath).size(); }

 private:
  xmlDocPtr doc_ = nullptr;
  xmlXPathContextPtr ctx_ = nullptr;
};

}  // namespace nle_support
