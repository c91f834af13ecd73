#include "vx_render/packets.hpp"

#include <charconv>
#include <chrono>

#include "vx_core/json.hpp"

namespace vx_render::splice {

namespace {

std::optional<std::int64_t> packets_signed(std::string_view s) {
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('-')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> packets_integer(const vx_core::json::Value* v) {
  using K = vx_core::json::Value::Kind;
  if (v == nullptr) return std::nullopt;
  if (v->kind() == K::NegInt) return v->as_neg_int();
  if (v->kind() == K::PosInt && v->as_pos_int() <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(v->as_pos_int());
  return std::nullopt;
}

}  // namespace

const vx_core::record::Kind& describe(vx_core::record::Of<Packets>) {
  using namespace vx_core::record;
  static const Kind k = record<Packets>("Packets", unknown::skip,
                                        {
                                            required("pts", &Packets::pts),
                                            required("keys", &Packets::keys),
                                            required("tb", &Packets::tb),
                                            required("extradata", &Packets::extradata),
                                        });
  return k;
}

std::expected<Packets, std::string> packets_from_answer(std::string_view answer) {
  auto doc = vx_core::json::parse(answer);
  if (!doc) return std::unexpected("ffprobe JSON: " + doc.error().text());
  const vx_core::json::Value* stream = nullptr;
  if (const auto* streams = doc->find("streams");
      streams != nullptr && streams->is_array() && !streams->as_array().empty())
    stream = &streams->as_array().front();
  Packets out;
  const auto* tb = stream != nullptr ? stream->find("time_base") : nullptr;
  if (tb == nullptr || !tb->is_string()) return std::unexpected("no video time base");
  const std::string_view text = tb->as_string();
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::unexpected("no video time base");
  const auto num = packets_signed(text.substr(0, slash));
  const auto den = packets_signed(text.substr(slash + 1));
  if (!num || !den) return std::unexpected("no video time base");
  out.tb = {*num, *den};
  if (const auto* packets = doc->find("packets"); packets != nullptr && packets->is_array()) {
    const auto& list = packets->as_array();
    for (std::size_t j = 0; j < list.size(); ++j) {
      const auto pts = packets_integer(list[j].find("pts"));
      if (!pts) return std::unexpected("a packet without a time");
      out.pts.push_back(*pts);
      const auto* flags = list[j].find("flags");
      if (flags != nullptr && flags->is_string() && flags->as_string().starts_with('K'))
        out.keys.push_back(j);
    }
  }
  if (const auto* hash = stream->find("extradata_hash"); hash != nullptr && hash->is_string())
    out.extradata = hash->as_string();
  return out;
}

std::expected<Packets, std::string> frame_query(const vx_media::sidecar::Sidecar& tools,
                                                const std::filesystem::path& file) {
  vx_media::sidecar::RunOptions options;
  options.stage = "reading the preview's frames";
  options.path = file;
  options.timeout = std::chrono::seconds(300);
  auto run = tools.run(
      vx_media::sidecar::Tool::Ffprobe,
      {"-v", "error", "-select_streams", "v:0", "-show_data_hash", "SHA256", "-show_entries",
       "stream=time_base,extradata_hash:packet=pts,flags", "-of", "json", file.string()},
      std::move(options));
  if (!run) return std::unexpected(run.error().message());
  return packets_from_answer(run->stdout_bytes);
}

std::string packets_json(const Packets& packets) {
  return vx_core::json::to_json(packets, vx_core::json::Layout::Compact).value_or(std::string{});
}

}  // namespace vx_render::splice
