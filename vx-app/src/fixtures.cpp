#include <blake3.h>

#include "vx_app/fixtures_json.hpp"
#include "vx_core/files.hpp"
#include "vx_jobs/text.hpp"

namespace vx_app::fixtures {

using namespace vx_core::record;
namespace fs = std::filesystem;

const Kind& describe(Of<Saved>) {
  static const Kind k = record<Saved>("Saved", unknown::skip,
                                      {
                                          required("status", &Saved::status),
                                          required("body", &Saved::body),
                                          defaulted("latency_ms", &Saved::latency_ms).omit_none(),
                                      });
  return k;
}

std::string request_key(std::string_view url, std::string_view body) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, url.data(), url.size());
  const char zero = 0;
  blake3_hasher_update(&h, &zero, 1);
  blake3_hasher_update(&h, body.data(), body.size());
  unsigned char digest[16];
  blake3_hasher_finalize(&h, digest, sizeof digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

Saved recorded(std::uint16_t status, std::string_view body, std::optional<std::uint64_t> latency) {
  return {status, vx_jobs::text::to_valid_utf8(body), latency};
}

namespace {

fs::path file_of(const fs::path& fixtures, std::string_view service, std::string_view key) {
  return fixtures / service / (std::string(key) + ".json");
}

}  // namespace

std::optional<Saved> load(const fs::path& fixtures, std::string_view service,
                          std::string_view key) {
  auto saved = vx_core::files::load_json<Saved>(file_of(fixtures, service, key));
  if (!saved) return std::nullopt;
  return std::move(*saved);
}

bool store(const fs::path& fixtures, std::string_view service, std::string_view key,
           const Saved& saved) {
  if (saved.status != 200) return false;
  return vx_core::files::save_json(file_of(fixtures, service, key), saved).has_value();
}

}  // namespace vx_app::fixtures
