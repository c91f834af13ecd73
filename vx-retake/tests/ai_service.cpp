#include "ai_service.hpp"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "vx_core/json.hpp"

namespace ai_service {

namespace fs = std::filesystem;
namespace json = vx_core::json;

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, PkeyFree>;

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

Cert make_cert(EVP_PKEY* key, const char* name, X509* issuer, EVP_PKEY* issuer_key, long serial,
               bool authority) {
  Cert cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (authority) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  if (!X509_sign(cert.get(), issuer_key, EVP_sha256())) throw std::runtime_error("signing");
  return cert;
}

void write_pem(const fs::path& path, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) throw std::runtime_error("writing " + path.string());
  if (cert) PEM_write_X509(f, cert);
  if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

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
  std::unique_ptr<httplib::SSLServer> server;
  mutable std::mutex m;
  std::deque<Reply> scripted;
  std::vector<Seen> seen;
  Answer how = Answer::ranges_and_lines;
  std::deque<Answer> next_hows;
  std::atomic<bool> ended{false};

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
  static std::atomic<int> made{0};
  dir_ = fs::temp_directory_path() / fmt::format("vantrel-ai-{}-{}", ::getpid(), made++);
  fs::create_directories(dir_);
  Key ca_key(EVP_EC_gen("P-256")), server_key(EVP_EC_gen("P-256"));
  auto ca = make_cert(ca_key.get(), "Loopback test authority", nullptr, ca_key.get(), 1, true);
  auto cert = make_cert(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2, false);
  authority_ = dir_ / "authority.pem";
  write_pem(authority_, ca.get(), nullptr);
  write_pem(dir_ / "server.pem", cert.get(), nullptr);
  write_pem(dir_ / "server.key", nullptr, server_key.get());

  impl_->server = std::make_unique<httplib::SSLServer>((dir_ / "server.pem").c_str(),
                                                       (dir_ / "server.key").c_str());
  if (!impl_->server->is_valid()) throw std::runtime_error("the test certificate does not load");
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->handle(req, res);
  };
  impl_->server->Post(".*", handler);
  impl_->server->Get(".*", handler);
  port_ = impl_->server->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("no loopback port");
  thread_ = std::thread([this] {
    impl_->server->listen_after_bind();
    impl_->ended = true;
  });
  while (!impl_->server->is_running() && !impl_->ended) std::this_thread::yield();
  if (impl_->ended) {
    thread_.join();
    throw std::runtime_error("the loopback server did not start");
  }
}

AiService::~AiService() {
  impl_->server->stop();
  thread_.join();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string AiService::url(std::string_view path) const {
  return fmt::format("https://127.0.0.1:{}{}", port_, path);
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
