#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "vx_retake/client.hpp"

namespace vx_retake::client {

namespace {

constexpr std::size_t kPostBodyLimit = std::size_t{64} << 20;
constexpr std::size_t kGetBodyLimit = std::size_t{256} << 20;

void curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// What one request collects while the answer arrives.
struct Exchange {
  std::string body;
  std::size_t limit = 0;
  bool over_limit = false;
  std::optional<std::string> retry_after;
};

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const std::size_t bytes = size * n;
  if (x->body.size() + bytes > x->limit) {
    x->over_limit = true;
    return 0;  // ends the transfer
  }
  x->body.append(data, bytes);
  return bytes;
}

bool header_named(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(line[k])) != name[k]) return false;
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* x = static_cast<Exchange*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) x->retry_after.reset();  // a new response begins
  constexpr std::string_view kRetryAfter = "retry-after";
  if (header_named(line, kRetryAfter)) {
    line.remove_prefix(kRetryAfter.size() + 1);
    while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
    x->retry_after = std::string(line);
  }
  return size * n;
}

std::expected<JsonReply, std::string> perform(const std::filesystem::path& authorities,
                                              std::string_view url, const Headers& headers,
                                              const std::string_view* body, Duration timeout,
                                              std::size_t limit) {
  curl_once();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return std::unexpected(std::string("the HTTP client could not start"));
  CURL* c = curl.get();
  std::unique_ptr<curl_slist, CurlDeleter> list;
  for (const auto& [name, value] : headers) {
    auto* grown = curl_slist_append(list.get(), fmt::format("{}: {}", name, value).c_str());
    if (!grown) return std::unexpected(std::string("the HTTP client could not start"));
    (void)list.release();
    list.reset(grown);
  }
  // The client would otherwise ask large bodies to wait for a go-ahead.
  if (auto* grown = curl_slist_append(list.get(), "Expect:")) {
    (void)list.release();
    list.reset(grown);
  }

  char error[CURL_ERROR_SIZE] = {};
  Exchange x;
  x.limit = limit;
  const std::string target(url);
  curl_easy_setopt(c, CURLOPT_URL, target.c_str());
  // The key travels in a header: never over a connection that is not private.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(ms, 1)));
  if (!authorities.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, authorities.c_str());
  if (body) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode done = curl_easy_perform(c);
  if (x.over_limit)
    return std::unexpected(fmt::format("the answer is larger than {} bytes", limit));
  if (done != CURLE_OK)
    return std::unexpected(error[0] ? std::string(error) : std::string(curl_easy_strerror(done)));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  JsonReply reply;
  reply.status = static_cast<std::uint16_t>(status);
  if (body && x.retry_after) reply.retry_after = parse_retry_after(*x.retry_after);
  reply.body = std::move(x.body);
  return reply;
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
