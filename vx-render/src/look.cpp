#include "vx_render/look.hpp"

#include <cmath>

#include <fmt/format.h>

#include "vx_render/filters.hpp"

namespace vx_render::video {
namespace {

std::string look_spans(const LookSpans& spans) {
  std::vector<std::string> terms;
  for (const auto& [a, b] : spans) terms.push_back(fmt::format("between(t,{:.4f},{:.4f})", a, b));
  return balanced_join(terms, '+', "0");
}

// Up to an even size, at least 2. The sine and cosine of a right angle are
// not exact in floating point; without the allowance a card turned by 90
// degrees would grow by two pixels instead of swapping its sides.
std::int64_t look_even_up(double v) {
  return std::max<std::int64_t>(static_cast<std::int64_t>(2 * std::ceil(v / 2 - 1e-9)), 2);
}

std::string look_body(const Look& k) {
  const std::string back = filter_path(k.back);
  const std::string front = filter_path(k.front);
  if (!k.ring && k.cards.empty() && k.blur_spans.empty() && k.hide_spans.empty() &&
      !k.full_range_plates && k.person_mask)
    return fmt::format(
        ",split[lk_a][lk_b];movie=filename='{0}',setpts=PTS-STARTPTS[lk_back];[lk_a][lk_back]"
        "overlay=x=0:y=0:eof_action=pass:format=auto[lk_bg];movie=filename='{1}',format=gray,"
        "setpts=PTS-STARTPTS[lk_m];[lk_b]format=rgba,colorchannelmixer=rr={2:.4f}:gg={3:.4f}:bb={4:"
        ".4f}[lk_d];[lk_d][lk_m]alphamerge[lk_p];[lk_bg][lk_p]overlay=x=0:y=0:eof_action=pass:"
        "format=auto[lk_c];movie=filename='{5}',setpts=PTS-STARTPTS[lk_front];[lk_c][lk_front]"
        "overlay=x=0:y=0:eof_action=pass:format=auto",
        back, filter_path(*k.person_mask), k.tint[0], k.tint[1], k.tint[2], front);

  const bool matte = k.person_mask.has_value();
  const bool ring = matte && k.ring.has_value();
  std::string out =
      fmt::format(",split={}[lk_a]", k.cards.size() + (matte ? 1 : 0) + (ring ? 1 : 0) + 1);
  if (matte) out += "[lk_b]";
  for (std::size_t j = 0; j < k.cards.size(); ++j) out += fmt::format("[lk_c{}]", j);
  if (ring) out += "[lk_rc]";
  std::string label = "lk_a";
  if (!k.blur_spans.empty()) {
    out += fmt::format(
        ";[lk_a]split[lk_a0][lk_a1];[lk_a1]gblur=sigma={:.2f}:steps=3[lk_ab];[lk_a0][lk_ab]overlay="
        "x=0:y=0:enable='{}'[lk_a2]",
        k.blur_sigma, look_spans(k.blur_spans));
    label = "lk_a2";
  }
  const std::string convert =
      k.full_range_plates ? ",scale=in_range=pc:out_range=tv:out_color_matrix=bt709,format=yuva444p"
                          : "";
  out += fmt::format(
      ";movie=filename='{}',setpts=PTS-STARTPTS{}[lk_back];[{}][lk_back]overlay=x=0:y=0:eof_"
      "action=pass:format=auto[lk_bg]",
      back, convert, label);
  label = "lk_bg";
  for (std::size_t j = 0; j < k.cards.size(); ++j) {
    const auto& c = k.cards[j];
    double turn = std::fmod(c.rotation, 360.0);
    if (turn < 0) turn += 360;
    std::string rotate;
    std::int64_t x = c.x, y = c.y;
    if (turn > 1e-6) {
      const double a = c.rotation * 0.017453292519943295;
      const double w = double(c.width), h = double(c.height);
      const auto ow = look_even_up(std::abs(w * std::cos(a)) + std::abs(h * std::sin(a)));
      const auto oh = look_even_up(std::abs(w * std::sin(a)) + std::abs(h * std::cos(a)));
      rotate = fmt::format(",rotate=a={:.8f}:ow={}:oh={}:c=none", a, ow, oh);
      x = static_cast<std::int64_t>(std::round(w / 2 + double(c.x) - double(ow) / 2));
      y = static_cast<std::int64_t>(std::round(h / 2 + double(c.y) - double(oh) / 2));
    }
    out += fmt::format(
        ";[lk_c{0}]scale={1}:{2}:force_original_aspect_ratio=increase,crop={1}:{2},format=rgba[lk_"
        "cs{0}];movie=filename='{3}',format=gray[lk_cm{0}];[lk_cs{0}][lk_cm{0}]alphamerge{4}[lk_cp{"
        "0}];[{5}][lk_cp{0}]overlay=x={6}:y={7}:format=auto:enable='between(t,{8:.4f},{9:.4f})'[lk_"
        "k{0}]",
        j, c.width, c.height, filter_path(c.mask), rotate, label, x, y, c.start, c.end);
    label = fmt::format("lk_k{}", j);
  }
  if (matte) {
    out += fmt::format(";movie=filename='{}',format=gray,setpts=PTS-STARTPTS",
                       filter_path(*k.person_mask));
    if (ring) {
      const auto& r = *k.ring;
      out += fmt::format(
          ",split[lk_m][lk_m2];[lk_m2]split[lk_m3][lk_m4];[lk_m3]scale={0}:{1}:flags=area,gblur="
          "sigma={2:.2f},lut=y='if(gt(val,10),255,0)',scale={3}:{4}:flags=bilinear,gblur=sigma=1.2["
          "lk_md];[lk_md][lk_m4]blend=all_mode=subtract[lk_ring];[lk_rc]drawbox=c=0x{5:02X}{6:02X}{"
          "7:02X}:t=fill,format=rgba[lk_col];[lk_col][lk_ring]alphamerge[lk_ro];[{8}][lk_ro]"
          "overlay="
          "x=0:y=0:format=auto:shortest=1:enable='{9}'[lk_rg]",
          k.width / 4, k.height / 4, std::max(r.width * 0.25 / 1.6, 0.6), k.width, k.height,
          r.colour[0], r.colour[1], r.colour[2], label, look_spans(r.spans));
      label = "lk_rg";
    } else {
      out += "[lk_m]";
    }
    const std::string hide =
        k.hide_spans.empty() ? "" : fmt::format(":enable='not({})'", look_spans(k.hide_spans));
    out += fmt::format(
        ";[lk_b]format=rgba,colorchannelmixer=rr={:.4f}:gg={:.4f}:bb={:.4f}[lk_d];[lk_d][lk_m]"
        "alphamerge[lk_p];[{}][lk_p]overlay=x=0:y=0:eof_action=pass:format=auto{}[lk_c]",
        k.tint[0], k.tint[1], k.tint[2], label, hide);
    label = "lk_c";
  }
  out += fmt::format(
      ";movie=filename='{}',setpts=PTS-STARTPTS{}[lk_front];[{}][lk_front]overlay=x=0:y=0:eof_"
      "action=pass:format=auto",
      front, convert, label);
  return out;
}

}  // namespace

std::string look_part(const Look& look, std::size_t index) {
  std::string text = look_body(look);
  if (index > 0) {
    const std::string from = "[lk_";
    const std::string to = fmt::format("[lk{}_", index);
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  if (look.spans.empty()) return text;
  if (!text.empty() && text.front() == ',') text.erase(0, 1);
  return fmt::format(
      ",split[lg{0}_p][lg{0}_l];[lg{0}_l]{1}[lg{0}_o];[lg{0}_p][lg{0}_o]overlay=x=0:y=0:format="
      "auto:enable='{2}'",
      index, text, look_spans(look.spans));
}

std::string Look::chain() const {
  std::string out = look_part(*this, 0);
  for (std::size_t i = 0; i < stack.size(); ++i) out += look_part(stack[i], i + 1);
  return out;
}

std::vector<std::filesystem::path> Look::files() const {
  std::vector<std::filesystem::path> out{back, front};
  if (person_mask) out.push_back(*person_mask);
  for (const auto& c : cards) out.push_back(c.mask);
  for (const auto& s : stack) {
    auto more = s.files();
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

}  // namespace vx_render::video
