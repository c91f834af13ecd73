#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/log.hpp"
#include "vx_core/redact.hpp"

namespace redact_mask_test {

using vx_core::json::Array;
using vx_core::json::Object;
using vx_core::json::Value;
using vx_core::redact::redact;
using vx_core::redact::redact_json;
using vx_core::redact::redact_log;

const std::string kHex40 = "0123456789abcdef0123456789ABCDEF01234567";
const std::string kHex64 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

struct Case {
  std::string in;
  std::string out;
};

TEST(Redact, MasksSecretsAndLeavesTheRestAsWritten) {
  const Case cases[] = {
      // Nothing to mask: 15 bytes, punctuation only, ordinary prose.
      {"sk-ant-abcdefgh", "sk-ant-abcdefgh"},
      {"   ... --- !!! ??? ... --- !!!", "   ... --- !!! ??? ... --- !!!"},
      {"rendered 42 frames in 3.2 s", "rendered 42 frames in 3.2 s"},
      // Fixed-form secrets, wherever they sit.
      {"key sk-ant-api03-AbC_dEf-12345 set", "key [key] set"},
      {"jwt=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNH end",
       "jwt=[key] end"},
      {"service sb_secret_AbCdEf12_34-x!", "service [key]!"},
      // The shortest form of each.
      {"x sk-ant-abcdefgh", "x [key]"},
      {"x sb_secret_abcdefgh", "x [key]"},
      {"(eyJabcdefgh.abcdefgh.abcdefgh)", "([key])"},
      {"bearer abcdefghijklmno1", "bearer [key]"},
      // Marker words keep their case and spacing; digit-less values stay.
      {"Authorization: Bearer abcdefghijklmnop1", "Authorization: Bearer [key]"},
      {"ToKeN\t  abcdefghijklmnop7 rest", "ToKeN\t  [key] rest"},
      {"bearer abcdefghijklmnopqrstuv", "bearer abcdefghijklmnopqrstuv"},
      {"bearer abcdefghijklmn1 x", "bearer abcdefghijklmn1 x"},  // 15 value characters
      {"X-Api-Key : \"abcdefghij0123456789\"", "X-Api-Key : \"[key]\""},
      {"GET /v1/listen?model=x&key=abcdefgh12345678&lang=en",
       "GET /v1/listen?model=x&key=[key]&lang=en"},
      {"api_key=abcdefghijklmnopqrstuvwxyz", "api_key=abcdefghijklmnopqrstuvwxyz"},
      {"Authorization: Token " + kHex40, "Authorization: Token [key]"},
      // Exactly 40 hexadecimal digits between word boundaries.
      {"commit " + kHex40 + " done", "commit [key] done"},
      {"hash " + kHex64, "hash " + kHex64},
      {"hash " + kHex40 + "a", "hash " + kHex40 + "a"},
      // Forms that would otherwise leave a key after its marker in the clear.
      {"MORVANE_API_KEY=" + kHex64, "MORVANE_API_KEY=[key]"},
      {"{\"api_key\": \"" + kHex64 + "\"}", "{\"api_key\": \"[key]\"}"},
      {"callback?access_token=abcdef0123456789xyz&x=1", "callback?access_token=[key]&x=1"},
      {"client_secret: 'abc0123456789defgh'", "client_secret: '[key]'"},
      {"refresh_token=abcdefghijklmnopqrst", "refresh_token=abcdefghijklmnopqrst"},
      // Unicode white space and word boundaries.
      {"token\u00a0abcdefghijklmnop1", "token\u00a0[key]"},
      {"\u00e9token abcdefghijklmnop1", "\u00e9token abcdefghijklmnop1"},
      {"to\u212aen abcdefghijklmnop1", "to\u212aen [key]"},    // Kelvin sign as "k"
      {"\u017fecret=abcdefghijklmnop1", "\u017fecret=[key]"},  // long s as "s"
      {"x_" + kHex40 + " " + kHex40 + "\u00e9", "x_" + kHex40 + " " + kHex40 + "\u00e9"},
      {"Schl\u00fcssel: Bearer abcdefghijklmnop1 \u2713", "Schl\u00fcssel: Bearer [key] \u2713"},
      // Bytes that are not UTF-8 stay and take part in no match.
      {"\xff\xfe sk-ant-abcdefgh12345 \xc3", "\xff\xfe [key] \xc3"},
  };
  for (auto& c : cases) {
    auto r = redact(c.in);
    EXPECT_EQ(r.view(), c.out) << c.in;
    EXPECT_EQ(r.changed(), c.in != c.out) << c.in;
  }
}

TEST(Redact, UntouchedTextIsTheInputItself) {
  std::string line =
      "2024-05-01T10:00:00.000Z INFO vx_media::runner: ffmpeg finished job=job17 "
      "input=clip.mov frames=1440 fps=30000/1001 elapsed_ms=5231 status=ok";
  auto r = redact(line);
  EXPECT_FALSE(r.changed());
  EXPECT_EQ(r.view().data(), line.data());
  auto l = redact_log(line);
  EXPECT_EQ(l.view().data(), line.data());
}

TEST(RedactLog, MasksAddressesAfterSecrets) {
  const Case cases[] = {
      {"user jane.doe@example.com signed in", "user j\u2022\u2022\u2022@example.com signed in"},
      {"a@b.co", "a\u2022\u2022\u2022@b.co"},
      {"x@y.io token abcdefghijklmnop1", "x\u2022\u2022\u2022@y.io token [key]"},
      {"meet @ noon, nothing here", "meet @ noon, nothing here"},
      {"no address in this line at all", "no address in this line at all"},
  };
  for (auto& c : cases) {
    auto r = redact_log(c.in);
    EXPECT_EQ(r.view(), c.out) << c.in;
    EXPECT_EQ(r.changed(), c.in != c.out) << c.in;
  }
  // Only the log form masks addresses.
  EXPECT_FALSE(redact("user jane.doe@example.com signed in").changed());
}

// Credentials that other programs' texts carry, in log lines and payload
// strings alike: each comes out masked, its marker and separator as written.
TEST(RedactLog, MasksCredentialCarriers) {
  const Case cases[] = {
      // A password in a URL; the user and host stay.
      {"GET https://jane:hunter2@db.example.com/x failed",
       "GET https://jane:[key]@db.example.com/x failed"},
      {"postgres://app:p@ss@db.internal:5432/main", "postgres://app:[key]@db.internal:5432/main"},
      {"redis://:s3cret@cache:6379 refused", "redis://:[key]@cache:6379 refused"},
      // Password markers take any value, short or without a digit.
      {"login password=hunter user=jane", "login password=[key] user=jane"},
      {"PASSWD: hunter2 (from env)", "PASSWD: [key] (from env)"},
      {"MORVANE_DB_PASSWORD=x", "MORVANE_DB_PASSWORD=[key]"},
      {"db_password='correct horse'", "db_password='[key]'"},
      {R"({"password": "my \"secret\" pass", "user": "jane"})",
       R"({"password": "[key]", "user": "jane"})"},
      {"callback?user=jane&password=abc123&x=1", "callback?user=jane&password=[key]&x=1"},
      {"set newPassword: p4ss;", "set newPassword: [key];"},
      // Basic authorization, whatever its credentials look like.
      {"Authorization: Basic dXNlcjpwYXNz", "Authorization: Basic [key]"},
      {R"(-H "authorization: basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==")",
       R"(-H "authorization: basic [key]")"},
      {"HTTP_AUTHORIZATION=Basic YTpi", "HTTP_AUTHORIZATION=Basic [key]"},
      // Token keys written in camelCase.
      {R"({"accessToken":"ya29a0AfH6SMBx7k2Lw0q"})", R"({"accessToken":"[key]"})"},
      {"refreshToken: abcdefgh12345678", "refreshToken: [key]"},
      {"idToken=abcDEF123456ghiJKL next", "idToken=[key] next"},
      {R"(clientSecret="GOCSPX-abc123DEF456ghi")", R"(clientSecret="[key]")"},
      {"apiKey: AIzaSyD-1234567890abcdef", "apiKey: [key]"},
      // JSON escaped inside a text.
      {R"(body={\"api_key\":\"abcdefghij0123456789\"})", R"(body={\"api_key\":\"[key]\"})"},
      {R"(body={\"accessToken\": \"abcdefghij0123456789\"})",
       R"(body={\"accessToken\": \"[key]\"})"},
      {R"(body={\"password\":\"hunter 2\",\"user\":\"jane\"})",
       R"(body={\"password\":\"[key]\",\"user\":\"jane\"})"},
      // Secret keys of the "sk-" family, dashes and underscores included.
      {"key sk-proj-AbC_12-dEfGhIjKlMnOp_qrs set", "key [key] set"},
      {"OPENAI_API_KEY=sk-proj-AbC_12-dEfGhIjKlMnOp", "OPENAI_API_KEY=[key]"},
      {"legacy sk-abcdEFGH1234ijklMNOP5678qrst", "legacy [key]"},
      {"key sk-ant-api03-AbC_dEf-12345", "key [key]"},
  };
  for (auto& c : cases) {
    auto r = redact_log(c.in);
    EXPECT_EQ(r.view(), c.out) << c.in;
    EXPECT_EQ(redact(c.in).view(), c.out) << c.in;
  }
}

// Texts that look like credentials or addresses and are not.
TEST(RedactLog, KeepsLookAlikes) {
  const std::string look_alikes[] = {
      "exported logo@2x.png and icon@3x.PNG, thumb@1.5x.webp",
      "enter your password to continue",
      "password reset sent; the password was not changed",
      "passwordless=true sign-in enabled",
      "password_hint=shown on the sign-in screen",
      "Choose a stronger password: at least 8 characters with a special character.",
      "read /etc/passwd for the user list",
      "the accessToken expired, signing in again",
      "hash 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
      "https://example.com:8080/path?x=1 answered 200",
      "clone https://jane@example.com/repo.git",
      "basic settings: 12 presets, authorization pending",
      "sk-roadmap-final-cut-v2.mov and task-2024-05-01-long-name",
  };
  for (auto& text : look_alikes) {
    auto r = redact_log(text);
    EXPECT_EQ(r.view(), text);
    EXPECT_FALSE(r.changed()) << text;
  }
  // A real address beside a file name is still masked.
  EXPECT_EQ(redact_log("mail jane@example.com about logo@2x.png").view(),
            "mail j\u2022\u2022\u2022@example.com about logo@2x.png");
}

TEST(RedactJson, MasksStringsAtAnyDepthAndKeepsKeys) {
  Value v(Object{
      {"sk-ant-abcdefgh12345678", "kept key"},
      {"count", 1234567890123456789u},
      {"auth", "Authorization: Bearer abcdefghijklmnop1"},
      {"list", Array{"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNH", 3.5,
                     nullptr, true, Object{{"deep", "see x@y.io " + kHex40}}}},
      {"hash", kHex64},
      {"key", kHex64},
      {"api_key", kHex64},
      {"MORVANE_API_KEY", "abcdefgh12345678 rest"},
      {"x-api-key", "abcdefghijklmnopqrst"},
      {"access_token", "short1"},
  });
  redact_json(v);
  Value want(Object{
      {"sk-ant-abcdefgh12345678", "kept key"},
      {"count", 1234567890123456789u},
      {"auth", "Authorization: Bearer [key]"},
      {"list", Array{"[key]", 3.5, nullptr, true, Object{{"deep", "see x@y.io [key]"}}}},
      {"hash", kHex64},
      {"key", kHex64},
      {"api_key", "[key]"},
      {"MORVANE_API_KEY", "[key] rest"},
      {"x-api-key", "abcdefghijklmnopqrst"},
      {"access_token", "short1"},
  });
  EXPECT_EQ(v, want);
}

TEST(RedactJson, MasksCredentialMembers) {
  Value v(Object{
      {"accessToken", "ya29a0AfH6SMBx7k2Lw0q"},
      {"refreshToken", "abcdefgh12345678 rest"},
      {"idToken", "abcDEF123456ghiJKL"},
      {"clientSecret", "GOCSPX-abc123DEF456ghi"},
      {"apiKey", "AIzaSyD-1234567890abcdef"},
      {"password", "correct horse"},
      {"newPassword", "x"},
      {"db_passwd", "hunter"},
      {"passwordless", true},
      {"password_hint", "the usual one"},
      {"tokenCount", "12345678901234567890"},
      {"empty", Object{{"password", ""}}},
  });
  redact_json(v);
  Value want(Object{
      {"accessToken", "[key]"},
      {"refreshToken", "[key] rest"},
      {"idToken", "[key]"},
      {"clientSecret", "[key]"},
      {"apiKey", "[key]"},
      {"password", "[key]"},
      {"newPassword", "[key]"},
      {"db_passwd", "[key]"},
      {"passwordless", true},
      {"password_hint", "the usual one"},
      {"tokenCount", "12345678901234567890"},
      {"empty", Object{{"password", ""}}},
  });
  EXPECT_EQ(v, want);
}

TEST(Redact, ManyThreadsAtOnce) {
  const std::string in = "first use from many threads: Bearer abcdefghijklmnop1 and " + kHex40;
  const std::string want = "first use from many threads: Bearer [key] and [key]";
  std::vector<int> wrong(8, 0);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 500; ++i) wrong[t] += redact_log(in).view() != want;
      });
    }
  }
  for (int w : wrong) EXPECT_EQ(w, 0);
}

TEST(RedactLog, DefaultSinkWritesRedactedLines) {
  vx_core::log::set_filter(vx_core::log::Filter::parse("warn"));
  testing::internal::CaptureStderr();
  vx_core::log::emit(vx_core::log::Level::Warn, "vx_test", "sign-in failed",
                     {{"user", "jane@example.com"}, {"header", "x-api-key: abcdefgh12345678"}});
  auto err = testing::internal::GetCapturedStderr();
  vx_core::log::set_filter(vx_core::log::Filter::parse(vx_core::log::Filter::kDefault));
  EXPECT_NE(err.find("user=j\u2022\u2022\u2022@example.com header=x-api-key: [key]"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("jane@"), std::string::npos);
}

}  // namespace redact_mask_test
