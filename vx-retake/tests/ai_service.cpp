#include "ai_service.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "vx_core/json.hpp"
#include "vx_test/loopback.hpp"

namespace ai_service {

namespace fs = std::filesystem;
namespace json = vx_core::json;

// The word numbers and texts of the numbered word list in a request's text.
struct PayloadWord {
  std::uint32_t i;
  std::string text;
};

std::vector<PayloadWord> payload_words(std::string_view text, bool& stack) {
  std::vector<PayloadWord> out;
  auto at = text.find("<words>\n");
  if (at == std::string_view::npos) return out;
  std::istringstream lines{std::string(text.substr(at + 8))};
  std::string line;
  std::getline(lines, line);  // the column line
  stack = line.find("level_db") != std::string::npos;
  while (std::getline(lines, line) && line != "</words>") {
    std::vector<std::string> cols;
    std::istringstream in(line);
    for (std::string c; std::getline(in, c, '\t');) cols.push_back(c);
    if (cols.size() >= 4) out.push_back({static_cast<std::uint32_t>(std::stoul(cols[0])), cols[3]});
  }
  return out;
}

json::Value range(std::uint32_t first, std::uint32_t last, bool keep, std::string label,
                  std::string note) {
  return json::Object{{"first_word", first},
                      {"last_word", last},
                      {"action", keep ? "keep" : "cut"},
                      {"label", std::move(label)},
                      {"note", std::move(note)}};
}

// The stand-in's own decision: hesitations cut, everything else kept.
std::string decide(const std::vector<PayloadWord>& words, bool stack, Answer how) {
  json::Array ranges;
  for (const auto& w : words) {
    const bool filler = w.text == "um" || w.text == "uh";
    const std::string label = filler ? "filler" : "content";
    if (!ranges.empty() && ranges.back().find("label")->as_string() == label)
      ranges.back().as_object()["last_word"] = w.i;
    else
      ranges.push_back(range(w.i, w.i, !filler, label, filler ? "a hesitation" : "the line"));
  }
  json::Array lines;
  if (!words.empty()) {
    std::uint32_t first = words.front().i, last = words.back().i;
    if (how == Answer::contradicts) {
      // The attempt claims a cut filler as its end.
      for (const auto& w : words)
        if (w.text == "um" || w.text == "uh") last = w.i;
    }
    // An answer that stops early stops its grouping of takes there too.
    if (how == Answer::early_stop && last > first) --last;
    lines.push_back(json::Object{
        {"line", "the whole window"},
        {"unsure", false},
        {"attempts", json::Array{json::Object{
                         {"first_word", first}, {"last_word", last}, {"kind", "last complete"}}}}});
  }
  if (how == Answer::empty_ranges) ranges.clear();
  if (how == Answer::early_stop && !ranges.empty()) {
    auto& back = ranges.back().as_object();
    const auto last = back["last_word"].as_pos_int();
    if (last > back["first_word"].as_pos_int())
      back["last_word"] = last - 1;
    else
      ranges.pop_back();
  }
  if (how == Answer::wrong_label && !ranges.empty())
    ranges.front().as_object()["label"] = "tighten";
  json::Object answer{{"ranges", std::move(ranges)}};
  if (stack) answer.emplace("lines", std::move(lines));
  return json::write(json::Value(std::move(answer)), json::Layout::Compact);
}

std::string message(json::Array content, std::string_view stop_reason) {
  return json::write(json::Object{{"id", "msg_loopback"},
                                  {"type", "message"},
                                  {"role", "assistant"},
                                  {"model", "claude-loopback"},
                                  {"content", std::move(content)},
                                  {"stop_reason", std::string(stop_reason)},
                                  {"usage", json::Object{{"input_tokens", 120},
                                                         {"output_tokens", 40},
                                                         {"cache_read_input_tokens", 1000},
                                                         {"cache_creation_input_tokens", 0}}}},
                     json::Layout::Compact);
}

json::Value text_block(std::string text) {
  return json::Object{{"type", "text"}, {"text", std::move(text)}};
}

// The user text of the first message: a plain text or its text blocks.
std::string first_user_text(const json::Value& request) {
  const auto* messages = request.find("messages");
  if (!messages || !messages->is_array() || messages->as_array().empty()) return {};
  const auto* content = messages->as_array().front().find("content");
  if (!content) return {};
  if (content->is_string()) return content->as_string();
  std::string out;
  if (content->is_array())
    for (const auto& block : content->as_array())
      if (const auto* t = block.find("text"); t && t->is_string()) out += t->as_string();
  return out;
}

std::string answer_messages(const std::string& body, Answer how) {
  auto request = json::parse(body);
  bool stack = false;
  const auto words = payload_words(request ? first_user_text(*request) : "", stack);
  const std::string text = decide(words, stack, how);
  switch (how) {
    case Answer::max_tokens:
      return message({text_block(text.substr(0, text.size() / 2))}, "max_tokens");
    case Answer::refusal:
      return message({text_block("I can't help with that.")}, "refusal");
    case Answer::not_json:
      return message({text_block("Here are the ranges you asked for: none.")}, "end_turn");
    case Answer::split_text: {
      const auto half = text.size() / 2;
      return message({text_block(text.substr(0, half)), text_block(text.substr(half))}, "end_turn");
    }
    default:
      return message({text_block(text)}, "end_turn");
  }
}

std::string Seen::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (std::equal(k.begin(), k.end(), name.begin(), name.end(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return v;
  return {};
}

bool Seen::has_header(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
    return std::equal(h.first.begin(), h.first.end(), name.begin(), name.end(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  });
}

struct AiService::Impl {
  std::optional<vx_test::loopback::HttpsServer> server;
  mutable std::mutex m;
  std::deque<Reply> scripted;
  std::vector<Seen> seen;
  Answer how = Answer::ranges_and_lines;
  std::deque<Answer> next_hows;

  void handle(const httplib::Request& req, httplib::Response& res) {
    Seen s{req.method, req.path, {}, req.body};
    for (const auto& [k, v] : req.headers) s.headers.emplace_back(k, v);
    std::optional<Reply> reply;
    Answer mode;
    {
      std::lock_guard lock(m);
      seen.push_back(std::move(s));
      if (!scripted.empty()) {
        reply = std::move(scripted.front());
        scripted.pop_front();
      }
      mode = how;
      if (!reply && req.path == "/v1/messages" && !next_hows.empty()) {
        mode = next_hows.front();
        next_hows.pop_front();
      }
    }
    if (!reply) {
      reply.emplace();
      if (req.path == "/v1/messages/count_tokens")
        reply->body = fmt::format(R"({{"input_tokens":{}}})", req.body.size() / 4);
      else if (req.path == "/v1/messages")
        reply->body = answer_messages(req.body, mode);
      else
        reply = Reply{404, R"({"type":"error","error":{"type":"not_found_error","message":"no"}})"};
    }
    res.status = reply->status;
    for (const auto& [k, v] : reply->headers) res.set_header(k, v);
    res.set_content(reply->body, "application/json");
  }
};

AiService::AiService() : impl_(std::make_unique<Impl>()) {
  dir_ = vx_test::loopback::temp_folder("ai-service");
  const auto ca = vx_test::loopback::make_test_ca(dir_);
  authority_ = ca.ca_cert;
  auto& server = impl_->server.emplace(ca);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->handle(req, res);
  };
  server.routes().Post(".*", handler);
  server.routes().Get(".*", handler);
  server.start();
  base_url_ = server.base_url();
}

AiService::~AiService() {
  impl_->server.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string AiService::url(std::string_view path) const {
  return base_url_ + std::string(path);
}

void AiService::script(std::vector<Reply> replies) {
  std::lock_guard lock(impl_->m);
  for (auto& r : replies) impl_->scripted.push_back(std::move(r));
}

void AiService::answer(Answer how) {
  std::lock_guard lock(impl_->m);
  impl_->how = how;
}

void AiService::answer_next(std::vector<Answer> hows) {
  std::lock_guard lock(impl_->m);
  impl_->next_hows.insert(impl_->next_hows.end(), hows.begin(), hows.end());
}

std::string message_body(std::string text, std::string_view stop_reason) {
  return message({text_block(std::move(text))}, stop_reason);
}

std::vector<Seen> AiService::seen() const {
  std::lock_guard lock(impl_->m);
  return impl_->seen;
}

}  // namespace ai_service
