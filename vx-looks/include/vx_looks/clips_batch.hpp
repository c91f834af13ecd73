#pragma once
// Short-clip requests sent as one-request message batches: each messages
// request becomes a batch, the batch is polled until it ends and its result
// handed back as if it were the direct reply. The batch id of every request
// is remembered by the request's content in a pending-batch file, so a
// request already sent is polled again, never sent twice.
//
// The key goes only to the service's own host; a batch id from a reply or
// from the file is spliced into a path only in the shape the service gives.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "vx_retake/client.hpp"

namespace vx_jobs::clips::batch {

using vx_retake::client::Duration;
using vx_retake::client::Headers;
using vx_retake::client::JsonReply;

// The HTTPS operations the batches need; any status is a reply.
class Http {
 public:
  virtual ~Http() = default;
  virtual std::expected<JsonReply, std::string> post(std::string_view url, const Headers& headers,
                                                     std::string_view body, Duration timeout) = 0;
  virtual std::expected<JsonReply, std::string> get(std::string_view url, const Headers& headers,
                                                    Duration timeout) = 0;
};

// The AI client's direct HTTPS transport as `Http`.
class DirectHttp : public Http {
 public:
  explicit DirectHttp(std::shared_ptr<vx_retake::client::DirectJson> direct)
      : direct_(std::move(direct)) {}
  std::expected<JsonReply, std::string> post(std::string_view url, const Headers& headers,
                                             std::string_view body, Duration timeout) override;
  std::expected<JsonReply, std::string> get(std::string_view url, const Headers& headers,
                                            Duration timeout) override;

 private:
  std::shared_ptr<vx_retake::client::DirectJson> direct_;
};

// "clip-" and the first 32 hexadecimal digits of the body's BLAKE3.
std::string custom_id(std::string_view body);
// The shape of the service's batch ids: 1 to 128 letters, digits, "_" or
// "-"; anything else never goes into a path.
bool valid_batch_id(std::string_view id);
// "scheme://host[:port]" of an absolute URL, lower-cased; empty when the
// text is no such URL.
std::string origin(std::string_view url);

struct Setup {
  std::filesystem::path path;  // the pending-batch file
  Duration interval = std::chrono::seconds(30);
  std::shared_ptr<Http> inner;
  std::function<void(Duration)> sleep;
  std::function<bool()> cancelled;
  std::function<void(const std::string&)> on_batch;
  // The service the messages requests go to; its messages endpoint is the
  // one batched, and only its host is sent the key.
  std::string base = std::string(vx_retake::client::kProviderBase);
};

class Batched : public vx_retake::client::JsonTransport {
 public:
  explicit Batched(Setup setup) : s_(std::move(setup)) {}
  std::expected<JsonReply, std::string> post(std::string_view url, const Headers& headers,
                                             std::string_view body, Duration timeout) override;

 private:
  void remember(const std::string& custom, const std::string& batch);
  // Drops the request's batch, so the same request later makes a new one.
  void forget(const std::string& custom);
  std::expected<JsonReply, std::string> results(const std::string& custom,
                                                const vx_core::json::Value& status,
                                                const Headers& headers, Duration timeout);

  Setup s_;
  std::mutex lock_;
};

}  // namespace vx_jobs::clips::batch
