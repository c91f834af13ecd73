#include <curl/curl.h>
#include <openssl/crypto.h>

#include <cstring>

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

std::expected<PostReply, std::string> DirectTransport::post(std::string_view url,
                                                            std::string_view authorization,
                                                            std::string_view audio,
                                                            std::chrono::milliseconds limit) const {
  static CurlGlobal global;
  const HttpsAgent agent = https_agent(limit, trust_);
  CURL* curl = curl_easy_init();
  if (!curl) return std::unexpected(std::string("the HTTP client could not start"));
  DirectReply reply;
  char error[CURL_ERROR_SIZE] = {};
  const std::string url_text(url);
  std::string auth_line = "Authorization: ";
  auth_line += authorization;
  std::string type_line = "Content-Type: ";
  type_line += audio::content_type(audio);
  curl_slist* headers = curl_slist_append(nullptr, auth_line.c_str());
  OPENSSL_cleanse(auth_line.data(), auth_line.size());
  headers = curl_slist_append(headers, type_line.c_str());
  headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(curl, CURLOPT_URL, url_text.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, audio.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(audio.size()));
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

}  // namespace vx_transcribe::deepgram
