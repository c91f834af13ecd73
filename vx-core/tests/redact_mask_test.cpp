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
