#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "vx_retake/client.hpp"
#include "vx_transcribe/https_agent.hpp"

namespace vx_retake::client {

namespace {

constexpr std::size_t kPostBodyLimit = std::size_t{64} << 20;
constexpr std::size_t kGetBodyLimit = std::size_t{256} << 20;

std::expected<JsonReply, std::string> perform(const std::filesystem::path& authorities,
                                              std::string_view url, const Headers& headers,
                                              const std::string_view* body, Duration timeout,
                                              std::size_t limit) {
  std::vector<vx_transcribe::deepgram::HttpsHeader> lines;
  lines.reserve(headers.size());
  for (const auto& [name, value] : headers) lines.push_back({name, value});
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  const auto agent = vx_transcribe::deepgram::https_agent(
      std::chrono::milliseconds(std::max<std::int64_t>(ms, 1)), authorities);
  auto reply = body ? agent.post(url, lines, *body, limit) : agent.get(url, lines, limit);
  if (!reply) {
    if (reply.error().too_large)
      return std::unexpected(fmt::format("the answer is larger than {} bytes", limit));
    return std::unexpected(std::move(reply.error().text));
  }
  JsonReply out;
  out.status = reply->status;
  if (body && reply->retry_after) out.retry_after = parse_retry_after(*reply->retry_after);
  out.body = std::move(reply->body);
  return out;
}

bool header_text(std::string_view v) {
  for (unsigned char c : v)
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7e))) return false;
  return true;
}

}  // namespace

std::optional<Duration> parse_retry_after(std::string_view value) {
  if (!header_text(value)) return std::nullopt;
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty() || !(std::isdigit(static_cast<unsigned char>(value.front())) ||
                         value.front() == '.' || value.front() == '-'))
    return std::nullopt;  // "inf", "nan" and dates are no waits
  double seconds = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) ||
      seconds < 0)
    return std::nullopt;
  const double ns = seconds * 1e9;
  if (ns >= static_cast<double>(std::numeric_limits<Duration::rep>::max())) return Duration::max();
  return Duration(static_cast<Duration::rep>(std::llround(ns)));
}

DirectJson::DirectJson(std::filesystem::path trusted_authorities)
    : authorities_(std::move(trusted_authorities)) {}

std::expected<JsonReply, std::string> DirectJson::post(std::string_view url, const Headers& headers,
                                                       std::string_view body, Duration timeout) {
  return perform(authorities_, url, headers, &body, timeout, kPostBodyLimit);
}

std::expected<JsonReply, std::string> DirectJson::get(std::string_view url, const Headers& headers,
                                                      Duration timeout) {
  return perform(authorities_, url, headers, nullptr, timeout, kGetBodyLimit);
}

}  // namespace vx_retake::client
