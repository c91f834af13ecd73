#pragma once
// The AI service's routes on the shared loopback HTTPS server, speaking its
// messages and token-counting protocol, behind a certificate of a throw-away
// authority made for the test. It reads the numbered word payload of a retake request
// and answers keep/cut ranges (and take lines for the stack form), or the
// replies a test scripts; it keeps every request it received.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ai_service {

// How the stand-in answers a retake request.
enum class Answer {
  ranges_and_lines,  // every hesitation cut as a filler, the rest kept
  empty_ranges,
  early_stop,   // the ranges end one word before the window
  wrong_label,  // a label outside the schema
  contradicts,  // the last complete attempt ends on a cut word
  max_tokens,   // stopped by the output budget, the text cut off
  refusal,
  not_json,    // prose instead of JSON
  split_text,  // the JSON split over two text blocks
};

struct Reply {
  using HeaderList = std::vector<std::pair<std::string, std::string>>;
  Reply() = default;
  Reply(int s, std::string b, HeaderList h = {})
      : status(s), body(std::move(b)), headers(std::move(h)) {}
  int status = 200;
  std::string body;
  HeaderList headers;
};

struct Seen {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string header(std::string_view name) const;  // "" when absent
  bool has_header(std::string_view name) const;
};

// A messages reply of the service whose one text block is `text`.
std::string message_body(std::string text, std::string_view stop_reason = "end_turn");

class AiService {
 public:
  AiService();
  ~AiService();
  AiService(const AiService&) = delete;
  AiService& operator=(const AiService&) = delete;

  std::string url(std::string_view path) const;
  // The PEM file of the authority that signed the server's certificate.
  const std::filesystem::path& authorities() const { return authority_; }

  // Replies for the next requests, in order, before the stand-in answers on
  // its own again.
  void script(std::vector<Reply> replies);
  void answer(Answer how);
  // Ways to answer the next retake requests without a scripted reply, in
  // order, before the way set by `answer` applies again.
  void answer_next(std::vector<Answer> hows);
  std::vector<Seen> seen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path dir_;
  std::filesystem::path authority_;
  std::string base_url_;
};

}  // namespace ai_service
