#include <curl/curl.h>
#include <openssl/crypto.h>

#include <cstring>

#include "vx_core/json.hpp"
#include "vx_core/redact.hpp"
#include "vx_transcribe/audio.hpp"
#include "vx_transcribe/deepgram.hpp"

namespace vx_transcribe::deepgram {

namespace {

constexpr std::size_t kMaxReplyBytes = 536'870'912;

struct DirectReply {
  std::string body;
  std::optional<std::chrono::seconds> retry_after;
  bool too_long = false;
};

std::size_t direct_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<DirectReply*>(user);
  const std::size_t n = size * count;
  if (r->body.size() + n > kMaxReplyBytes) {
    r->too_long = true;
    return 0;
  }
  r->body.append(data, n);
  return n;
}

std::size_t direct_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<DirectReply*>(user);
  const std::string_view line(data, size * count);
  constexpr std::string_view kName = "retry-after:";
  if (line.size() >= kName.size() && strncasecmp(line.data(), kName.data(), kName.size()) == 0) {
    std::string_view value = line.substr(kName.size());
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
    r->retry_after = parse_retry_after(value);
  }
  // A new status line (after an interim reply) starts a new header block.
  if (line.starts_with("HTTP/")) r->retry_after.reset();
  return size * count;
}

// Header lines hold the key: wiped before libcurl frees them.
void free_wiped(curl_slist* list) {
  for (auto* l = list; l; l = l->next) OPENSSL_cleanse(l->data, std::strlen(l->data));
  curl_slist_free_all(list);
}

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

HttpsAgent https_agent(std::chrono::milliseconds limit, std::filesystem::path trust) {
  return HttpsAgent{limit, std::move(trust)};
}

namespace {

// One POST over HTTPS with a new agent: the reply of any status, or why none
// arrived. The header lines are wiped before they are freed.
std::expected<PostReply, std::string> https_post(
    const std::string& url, const HttpsAgent& agent,
    std::initializer_list<std::string_view> header_lines, std::string_view body) {
  static CurlGlobal global;
  CURL* curl = curl_easy_init();
  if (!curl) return std::unexpected(std::string("the HTTP client could not start"));
  DirectReply reply;
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (std::string_view h : header_lines) {
    std::string line(h);
    headers = curl_slist_append(headers, line.c_str());
    OPENSSL_cleanse(line.data(), line.size());
  }
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(agent.limit.count()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, direct_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, direct_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
  if (!agent.trust.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, agent.trust.c_str());
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  free_wiped(headers);
  if (reply.too_long) return std::unexpected(std::string("the reply is larger than 512 MiB"));
  if (rc != CURLE_OK)
    return std::unexpected(std::string(error[0] ? error : curl_easy_strerror(rc)));
  return PostReply{std::move(reply.body), static_cast<std::uint16_t>(status), reply.retry_after};
}

// Wiped before it is freed: it holds a key.
struct WipedLine {
  std::string text;
  WipedLine(std::string_view a, std::string_view b) {
    text.reserve(a.size() + b.size());
    text += a;
    text += b;
  }
  ~WipedLine() { OPENSSL_cleanse(text.data(), text.size()); }
};

}  // namespace

std::expected<PostReply, std::string> DirectTransport::post(std::string_view url,
                                                            std::string_view authorization,
                                                            std::string_view audio,
                                                            std::chrono::milliseconds limit) const {
  const WipedLine auth("Authorization: ", authorization);
  const std::string type = "Content-Type: " + std::string(audio::content_type(audio));
  return https_post(std::string(url), https_agent(limit, trust_), {auth.text, type}, audio);
}

RelayTransport::~RelayTransport() {
  OPENSSL_cleanse(token_.data(), token_.size());
}

std::expected<PostReply, std::string> RelayTransport::post(std::string_view url, std::string_view,
                                                           std::string_view audio,
                                                           std::chrono::milliseconds limit) const {
  std::string pieces;
  if (auto q = url.find('?'); q != std::string_view::npos) {
    std::string_view rest = url.substr(q + 1);
    while (!rest.empty()) {
      const auto amp = rest.find('&');
      const std::string_view piece = rest.substr(0, amp);
      if (piece.starts_with("keyterm=")) {
        if (!pieces.empty()) pieces += '&';
        pieces += piece;
      }
      if (amp == std::string_view::npos) break;
      rest.remove_prefix(amp + 1);
    }
  }
  const std::string target = base_ + "/v1/transcribe" + (pieces.empty() ? "" : "?" + pieces);
  const WipedLine auth("Authorization: Bearer ", token_);
  const std::string type = "Content-Type: " + std::string(audio::content_type(audio));
  auto reply = https_post(target, https_agent(limit, trust_), {auth.text, type}, audio);
  if (!reply) return reply;
  auto v = vx_core::json::parse(reply->body);
  if (!v)
    return std::unexpected(vx_core::redact::service_failure("transcription service",
                                                            "the worker's answer wasn't JSON"));
  if (reply->status < 200 || reply->status > 299) return reply;
  const auto* result = v->find("result");
  vx_core::json::Object meta, body;
  if (result && result->find("duration_s")) meta["duration"] = *result->find("duration_s");
  body["metadata"] = vx_core::json::Value(std::move(meta));
  body["results"] =
      result && result->find("results") ? *result->find("results") : vx_core::json::Value();
  return PostReply{
      vx_core::json::write(vx_core::json::Value(std::move(body)), vx_core::json::Layout::Compact),
      200, std::nullopt};
}

}  // namespace vx_transcribe::deepgram
