#include <openssl/crypto.h>

#include "vx_core/json.hpp"
#include "vx_core/redact.hpp"
#include "vx_transcribe/audio.hpp"
#include "vx_transcribe/deepgram.hpp"

namespace vx_transcribe::deepgram {

namespace {

constexpr std::size_t kMaxReplyBytes = 536'870'912;

// One POST with a new agent: the reply of any status, or why none arrived.
std::expected<PostReply, std::string> https_post(std::string_view url,
                                                 std::chrono::milliseconds limit,
                                                 const std::filesystem::path& trust,
                                                 std::initializer_list<HttpsHeader> headers,
                                                 std::string_view body) {
  auto reply = https_agent(limit, trust).post(url, headers, body, kMaxReplyBytes);
  if (!reply) {
    if (reply.error().too_large)
      return std::unexpected(std::string("the reply is larger than 512 MiB"));
    return std::unexpected(std::move(reply.error().text));
  }
  std::optional<std::chrono::seconds> wait;
  if (reply->retry_after) wait = parse_retry_after(*reply->retry_after);
  return PostReply{std::move(reply->body), reply->status, wait};
}

}  // namespace

std::expected<PostReply, std::string> DirectTransport::post(std::string_view url,
                                                            std::string_view authorization,
                                                            std::string_view audio,
                                                            std::chrono::milliseconds limit) const {
  return https_post(
      url, limit, trust_,
      {{"Authorization", authorization}, {"Content-Type", audio::content_type(audio)}}, audio);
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
  // Wiped before it is freed: it holds the account's token.
  struct Bearer {
    std::string text;
    ~Bearer() { OPENSSL_cleanse(text.data(), text.size()); }
  } bearer{"Bearer " + token_};
  auto reply = https_post(
      target, limit, trust_,
      {{"Authorization", bearer.text}, {"Content-Type", audio::content_type(audio)}}, audio);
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
