#pragma once
// Word views written as a short script, and label names read back from
// ranges, for the tables of the rule and detection tests.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace word_script {

// Words from a script: blank-separated words, "|N" after a word gives it a
// pause of N ms, "@S" a speaker. Each word lasts 0.3 s.
inline std::vector<vx_retake::WordView> script(std::string_view text) {
  std::vector<vx_retake::WordView> out;
  std::istringstream in{std::string(text)};
  double t = 0;
  for (std::string tok; in >> tok;) {
    if (tok[0] == '|') {
      out.back().pause_after_ms = static_cast<std::uint32_t>(std::stoul(tok.substr(1)));
      t += out.back().pause_after_ms / 1000.0;
      continue;
    }
    if (tok[0] == '@') {
      out.back().speaker = static_cast<std::uint32_t>(std::stoul(tok.substr(1)));
      continue;
    }
    vx_retake::WordView w;
    w.i = static_cast<std::uint32_t>(out.size());
    w.text = tok;
    w.start_s = t;
    w.end_s = t + 0.3;
    t += 0.3;
    out.push_back(w);
  }
  return out;
}

// One label name per word, blank-separated, from ranges that cover them.
inline std::string labels(const std::vector<vx_retake::Range>& ranges) {
  std::string out;
  for (const auto& r : ranges)
    for (std::uint64_t k = r.first; k <= r.last; ++k)
      out += (out.empty() ? "" : " ") + std::string(vx_retake::label_name(r.label));
  return out;
}

}  // namespace word_script
