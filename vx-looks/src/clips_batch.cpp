#include "vx_looks/clips_batch.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>

#include "vx_core/digest.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_jobs/batch.hpp"
#include "vx_looks/clips.hpp"

namespace vx_jobs::clips::batch {

namespace json = vx_core::json;

namespace {

constexpr std::string_view kBatchesPath = "/v1/messages/batches";

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_credential(std::string_view name) {
  const auto n = lower(name);
  return n == "x-api-key" || n == "authorization";
}

// The reply's error message, or "?".
std::string message_of(std::string_view body) {
  auto value = json::parse(body);
  if (!value) return "?";
  const json::Value* error = value->find("error");
  const json::Value* message = error ? error->find("message") : nullptr;
  return message && message->is_string() ? message->as_string() : "?";
}

// A status that asks for a fresh batch: the service will never end this one
// for us (gone, expired, refused), unlike a rate limit or its own failure.
bool gone(std::uint16_t status) {
  return status >= 400 && status <= 499 && status != 429;
}

std::map<std::string, std::string> read_pending(const std::filesystem::path& path) {
  std::map<std::string, std::string> out;
  auto value = vx_jobs::batch::read_json_file(path);
  if (!value || !value->is_object()) return out;
  for (const auto& [k, v] : value->as_object())
    if (v.is_string()) out.emplace(k, v.as_string());
  return out;
}

void write_pending(const std::filesystem::path& path,
                   const std::map<std::string, std::string>& pending) {
  json::Object o;
  for (const auto& [k, v] : pending) o.emplace(k, json::Value(v));
  if (path.has_parent_path()) (void)vx_core::files::create_folders(path.parent_path());
  // Losing the file only loses the resume: the request is polled anyway.
  (void)vx_core::files::write_atomic(path, json::write(json::Value(std::move(o))));
}

}  // namespace

std::expected<JsonReply, std::string> DirectHttp::post(std::string_view url, const Headers& headers,
                                                       std::string_view body, Duration timeout) {
  return direct_->post(url, headers, body, timeout);
}

std::expected<JsonReply, std::string> DirectHttp::get(std::string_view url, const Headers& headers,
                                                      Duration timeout) {
  return direct_->get(url, headers, timeout);
}

std::string custom_id(std::string_view body) {
  return "clip-" + vx_core::digest::blake3_hex({body}).substr(0, 32);
}

bool valid_batch_id(std::string_view id) {
  return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

std::string origin(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return "";
  const auto rest = url.substr(scheme_end + 3);
  const auto authority = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials in the URL would make the host ambiguous to compare.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return "";
  return lower(url.substr(0, scheme_end)) + "://" + lower(authority);
}

void Batched::remember(const std::string& custom, const std::string& batch) {
  std::lock_guard guard(lock_);
  auto pending = read_pending(s_.path);
  pending[custom] = batch;
  write_pending(s_.path, pending);
}

void Batched::forget(const std::string& custom) {
  std::lock_guard guard(lock_);
  auto pending = read_pending(s_.path);
  if (pending.erase(custom) == 0) return;
  write_pending(s_.path, pending);
}

std::expected<JsonReply, std::string> Batched::post(std::string_view url, const Headers& headers,
                                                    std::string_view body, Duration timeout) {
  if (url != s_.base + std::string(vx_retake::client::kMessagesPath) ||
      !url.starts_with("https://"))
    return s_.inner->post(url, headers, body, timeout);

  auto request = json::parse(body);
  if (!request) return std::unexpected(request.error().text());
  if (request->is_object()) request->as_object().erase("fallbacks");
  const Headers sent = clips::batch::batch_headers(headers);

  const std::string custom = custom_id(body);
  std::string id;
  {
    const auto pending = read_pending(s_.path);
    if (auto it = pending.find(custom); it != pending.end() && valid_batch_id(it->second))
      id = it->second;
  }
  if (id.empty()) {
    json::Object one{{"custom_id", json::Value(custom)}, {"params", std::move(*request)}};
    json::Object create{{"requests", json::Array{json::Value(std::move(one))}}};
    auto reply =
        s_.inner->post(s_.base + std::string(kBatchesPath), sent,
                       json::write(json::Value(std::move(create)), json::Layout::Compact), timeout);
    if (!reply) return std::unexpected(reply.error());
    auto made = vx_jobs::batch::read_answer("sending the batch", reply->status, reply->body);
    if (!made) return std::unexpected(made.error());
    const json::Value* made_id = made->find("id");
    if (!made_id || !made_id->is_string()) return std::unexpected("the batch has no id");
    if (!valid_batch_id(made_id->as_string()))
      return std::unexpected("the batch's id isn't one the service gives");
    id = made_id->as_string();
    remember(custom, id);
  }

  if (s_.on_batch) s_.on_batch(id);
  const std::string status_url = s_.base + std::string(kBatchesPath) + "/" + id;
  while (!(s_.cancelled && s_.cancelled())) {
    auto reply = s_.inner->get(status_url, sent, timeout);
    if (reply && gone(reply->status)) {
      forget(custom);
      return std::unexpected(
          fmt::format("the batch's status: HTTP {}: {}", reply->status, message_of(reply->body)));
    }
    if (reply && reply->status >= 200 && reply->status <= 299) {
      auto status = json::parse(reply->body);
      if (status) {
        const json::Value* processing = status->find("processing_status");
        if (processing && processing->is_string() && processing->as_string() == "ended")
          return results(custom, *status, sent, timeout);
      }
    }
    if (s_.sleep) s_.sleep(s_.interval);
  }
  (void)s_.inner->post(status_url + "/cancel", sent, "", timeout);
  forget(custom);
  return std::unexpected("cancelled");
}

std::expected<JsonReply, std::string> Batched::results(const std::string& custom,
                                                       const json::Value& status,
                                                       const Headers& headers, Duration timeout) {
  const json::Value* results_url = status.find("results_url");
  if (!results_url || !results_url->is_string())
    return std::unexpected("the batch ended with no results");
  const std::string& where = results_url->as_string();
  Headers to_send = headers;
  // The reply may name any host; the key is only for the service's own.
  if (origin(where).empty() || origin(where) != origin(s_.base))
    std::erase_if(to_send, [](const auto& h) { return is_credential(h.first); });
  auto reply = s_.inner->get(where, to_send, timeout);
  if (!reply) return std::unexpected(reply.error());
  if (reply->status < 200 || reply->status > 299) {
    if (gone(reply->status)) forget(custom);
    return std::unexpected(fmt::format("the batch's results: HTTP {}", reply->status));
  }
  auto line = vx_retake::client::find_batch_result(reply->body, custom);
  const json::Value* result = line ? line->find("result") : nullptr;
  const json::Value* type = result ? result->find("type") : nullptr;
  const bool succeeded = type && type->is_string() && type->as_string() == "succeeded";
  // An ended batch that did not answer this request never will: the next
  // ask of the same request makes a new one.
  if (!succeeded) forget(custom);
  if (!line) return std::unexpected("the batch's results don't have this request");
  if (!type || !type->is_string()) return std::unexpected("the batch's result has no type");
  const std::string& kind = type->as_string();
  if (succeeded) {
    const json::Value* message = result->find("message");
    return JsonReply{200, std::nullopt,
                     json::write(message ? *message : json::Value(), json::Layout::Compact)};
  }
  if (kind == "errored") {
    const json::Value* error = result->find("error");
    const json::Value* inner = error ? error->find("error") : nullptr;
    const json::Value* etype = inner ? inner->find("type") : nullptr;
    std::uint16_t code = 500;
    if (etype && etype->is_string()) {
      if (etype->as_string() == "overloaded_error") code = 529;
      if (etype->as_string() == "invalid_request_error") code = 400;
    }
    return JsonReply{code, std::nullopt,
                     json::write(error ? *error : json::Value(), json::Layout::Compact)};
  }
  return std::unexpected(fmt::format("the batch request was {}", kind));
}

}  // namespace vx_jobs::clips::batch
