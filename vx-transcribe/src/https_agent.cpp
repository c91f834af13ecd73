#include "vx_transcribe/https_agent.hpp"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <cctype>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "vx_core/redact.hpp"

namespace vx_transcribe::deepgram {

namespace {

void curl_global_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct AgentCurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  // Header lines hold keys: wiped before they are freed.
  void operator()(curl_slist* list) const {
    for (auto* l = list; l; l = l->next)
      OPENSSL_cleanse(l->data, std::char_traits<char>::length(l->data));
    curl_slist_free_all(list);
  }
};

// What one exchange collects while the reply arrives.
struct AgentExchange {
  std::string body;
  std::size_t limit = 0;
  bool over_limit = false;
  std::optional<std::string> retry_after;
};

std::size_t agent_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* x = static_cast<AgentExchange*>(user);
  const std::size_t bytes = size * n;
  if (x->body.size() + bytes > x->limit) {
    x->over_limit = true;
    return 0;  // ends the transfer
  }
  x->body.append(data, bytes);
  return bytes;
}

std::size_t agent_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* x = static_cast<AgentExchange*>(user);
  std::string_view line(data, size * n);
  // A new status line (after an interim reply) starts a new header block.
  if (line.starts_with("HTTP/")) x->retry_after.reset();
  constexpr std::string_view kName = "retry-after:";
  bool named = line.size() >= kName.size();
  for (std::size_t k = 0; named && k < kName.size(); ++k)
    named = std::tolower(static_cast<unsigned char>(line[k])) == kName[k];
  if (named) {
    line.remove_prefix(kName.size());
    while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
    x->retry_after = std::string(line);
  }
  return size * n;
}

std::expected<HttpsReply, HttpsFailure> exchange(const HttpsAgent& agent, std::string_view url,
                                                 std::span<const HttpsHeader> headers,
                                                 const std::string_view* body,
                                                 std::size_t max_body_bytes) {
  curl_global_once();
  const auto no_start = [] {
    return std::unexpected(HttpsFailure{"the HTTP client could not start"});
  };
  std::unique_ptr<CURL, AgentCurlFree> curl(curl_easy_init());
  if (!curl) return no_start();
  CURL* c = curl.get();
  std::unique_ptr<curl_slist, AgentCurlFree> list;
  const auto append = [&](std::string& line) {
    auto* grown = curl_slist_append(list.get(), line.c_str());
    OPENSSL_cleanse(line.data(), line.size());
    if (!grown) return false;
    (void)list.release();
    list.reset(grown);
    return true;
  };
  for (const auto& h : headers) {
    std::string line;
    line.reserve(h.name.size() + 2 + h.value.size());
    line.append(h.name).append(": ").append(h.value);
    if (!append(line)) return no_start();
  }
  // The client would otherwise ask large bodies to wait for a go-ahead.
  if (std::string expect = "Expect:"; !append(expect)) return no_start();

  char error[CURL_ERROR_SIZE] = {};
  AgentExchange x;
  x.limit = max_body_bytes;
  const std::string target(url);
  curl_easy_setopt(c, CURLOPT_URL, target.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, agent_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, agent_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(agent.limit.count()));
  if (!agent.trust.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, agent.trust.c_str());
  if (body) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode done = curl_easy_perform(c);
  if (x.over_limit) return std::unexpected(HttpsFailure{"", true});
  if (done != CURLE_OK) {
    HttpsFailure failure{error[0] ? error : curl_easy_strerror(done)};
    curl_off_t connect_us = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connect_us);
    failure.timed_out = done == CURLE_OPERATION_TIMEDOUT && connect_us > 0;
    failure.untrusted = done == CURLE_PEER_FAILED_VERIFICATION || done == CURLE_SSL_ISSUER_ERROR ||
                        done == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
    if (failure.untrusted)
      failure.text = fmt::format("{} ({})", vx_core::redact::kCertificateRefused, failure.text);
    return std::unexpected(std::move(failure));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return HttpsReply{static_cast<std::uint16_t>(status), std::move(x.body),
                    std::move(x.retry_after)};
}

}  // namespace

HttpsAgent https_agent(std::chrono::milliseconds limit, std::filesystem::path trust) {
  return HttpsAgent{limit, std::move(trust)};
}

std::expected<HttpsReply, HttpsFailure> HttpsAgent::post(std::string_view url,
                                                         std::span<const HttpsHeader> headers,
                                                         std::string_view body,
                                                         std::size_t max_body_bytes) const {
  return exchange(*this, url, headers, &body, max_body_bytes);
}

std::expected<HttpsReply, HttpsFailure> HttpsAgent::get(std::string_view url,
                                                        std::span<const HttpsHeader> headers,
                                                        std::size_t max_body_bytes) const {
  return exchange(*this, url, headers, nullptr, max_body_bytes);
}

}  // namespace vx_transcribe::deepgram
