#include "vx_media/error.hpp"

#include <fmt/format.h>

#include "text.hpp"

namespace vx_media::error {
namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

std::string searched_list(const std::vector<std::filesystem::path>& searched) {
  std::string out = "[";
  for (std::size_t i = 0; i < searched.size(); ++i) {
    if (i) out += ", ";
    out += vx_core::error::quoted(display(searched[i]));
  }
  return out + "]";
}

void append_decimal(std::string& out, std::uint64_t whole, std::uint64_t frac,
                    std::uint64_t divisor, std::string_view unit) {
  out += std::to_string(whole);
  if (frac) {
    out += '.';
    while (frac && divisor) {
      out += static_cast<char>('0' + frac / divisor);
      frac %= divisor;
      divisor /= 10;
    }
  }
  out += unit;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  return vx_core::utf8::repaired(bytes, vx_core::utf8::Repair::EachPiece);
}

std::string display(const std::filesystem::path& path) {
  return lossy_utf8(path.native());
}

std::string duration_text(std::chrono::nanoseconds d) {
  auto ns = static_cast<std::uint64_t>(d.count() < 0 ? 0 : d.count());
  std::string out;
  if (ns >= 1'000'000'000) {
    append_decimal(out, ns / 1'000'000'000, ns % 1'000'000'000, 100'000'000, "s");
  } else if (ns >= 1'000'000) {
    append_decimal(out, ns / 1'000'000, ns % 1'000'000, 100'000, "ms");
  } else if (ns >= 1'000) {
    append_decimal(out, ns / 1'000, ns % 1'000, 100, "\xC2\xB5s");
  } else {
    append_decimal(out, ns, 0, 0, "ns");
  }
  return out;
}

std::string system_error_text(std::error_code ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return fmt::format("{} (os error {})", ec.message(), ec.value());
  return ec.message();
}

std::string MediaError::message() const {
  return std::visit(
      Overload{
          [](const NotFound& e) {
            return fmt::format(
                "{} not found. Run scripts/fetch_ffmpeg.sh (macOS) or scripts/fetch_ffmpeg.ps1 "
                "(Windows), or set VANTREL_FFMPEG_DIR. Searched: {}",
                e.tool, searched_list(e.searched));
          },
          [](const Refused& e) {
            return fmt::format("[{}] {}: refusing argument {}: {}", e.stage, display(e.path),
                               vx_core::error::quoted(vx_core::error::clipped(e.arg)), e.reason);
          },
          [](const Spawn& e) {
            return fmt::format("[{}] {}: could not start {}: {}", e.stage, display(e.path), e.tool,
                               system_error_text(e.source));
          },
          [](const TimedOut& e) {
            return fmt::format("[{}] {}: {} timed out after {} and was killed. stderr:\n{}",
                               e.stage, display(e.path), e.tool, duration_text(e.after),
                               e.stderr_tail);
          },
          [](const Cancelled& e) {
            return fmt::format("[{}] {}: cancelled", e.stage, display(e.path));
          },
          [](const Failed& e) {
            return fmt::format("[{}] {}: {} exited with {}. stderr:\n{}", e.stage, display(e.path),
                               e.tool, e.status, e.stderr_tail);
          },
          [](const Parse& e) {
            return fmt::format("[{}] {}: could not parse {}: {}", e.stage, display(e.path), e.what,
                               e.detail);
          },
          [](const Io& e) {
            return fmt::format("[{}] {}: {}: {}", e.stage, display(e.path), e.what,
                               system_error_text(e.source));
          },
          [](const SampleCount& e) {
            return fmt::format(
                "[{}] {}: decoded {} audio samples but the container declares {} (tolerance {}, "
                "one codec frame). This means a clock mismatch (wrong sample rate or timestamps) "
                "and would cause A/V drift, so the job stops here. Re-export the file from its "
                "source app, or report it with this message.",
                e.stage, display(e.path), e.decoded, e.declared, e.tolerance);
          },
          [](const Time& e) {
            return fmt::format("[{}] {}: time arithmetic: {}", e.stage, display(e.path),
                               e.source.message());
          },
      },
      kind_);
}

}  // namespace vx_media::error
