#pragma once
// The packets of a file's first video stream as ffprobe lists them: what a
// piece must match before it is joined to others by stream copy.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/record.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_render::splice {

struct Packets {
  std::vector<std::int64_t> pts;    // file order, in units of tb
  std::vector<std::uint64_t> keys;  // positions in pts of the key packets
  std::pair<std::int64_t, std::int64_t> tb{0, 1};
  std::string extradata;  // ffprobe's "extradata_hash", compared whole
  friend bool operator==(const Packets&, const Packets&) = default;
};

const vx_core::record::Kind& describe(vx_core::record::Of<Packets>);

// Builds the record from the frame query's answer; the error is the text the
// callers show ("ffprobe JSON: …", "no video time base", "a packet without a
// time").
std::expected<Packets, std::string> packets_from_answer(std::string_view answer);

// Runs the frame query over `file` and builds its record.
std::expected<Packets, std::string> frame_query(const vx_media::sidecar::Sidecar& tools,
                                                const std::filesystem::path& file);

// The record's stored form: compact, keys in declaration order.
std::string packets_json(const Packets& packets);

}  // namespace vx_render::splice
