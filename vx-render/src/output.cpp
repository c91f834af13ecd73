#include "vx_render/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <set>
#include <string>

#include "vx_core/files.hpp"
#include "vx_core/log.hpp"
#include "vx_core/spawn.hpp"
#include "vx_media/error.hpp"

namespace vx_render::output {
namespace fs = std::filesystem;

namespace {

// Unicode white space as UTF-8 sequences; the df field splitter treats every
// one of them as a separator.
std::size_t output_space_at(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  const auto rest = s.substr(i);
  static constexpr std::array<std::string_view, 19> kWide = {
      "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81",
      "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86",
      "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8",
      "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};
  for (auto w : kWide)
    if (rest.starts_with(w)) return w.size();
  return 0;
}

// The stem as a quoted literal for the refusal message.
std::string output_quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

bool output_present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::status(p, ec));
}

// The names that renders under way are writing in `dir`, by their
// temporaries.
std::set<std::string> output_being_written(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (auto target = vx_core::files::temporary_target(name);
        target && vx_core::files::temporary_in_use(name))
      names.emplace(*target);
  }
  return names;
}

}  // namespace

std::optional<std::uint64_t> df_available(std::string_view text) {
  const auto first = text.find('\n');
  if (first == std::string_view::npos || first + 1 >= text.size()) return std::nullopt;
  std::string_view line = text.substr(first + 1);
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::string_view fields[4];
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size() && count < 4;) {
    if (auto n = output_space_at(line, i)) {
      i += n;
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && output_space_at(line, i) == 0) ++i;
    fields[count++] = line.substr(start, i - start);
  }
  if (count < 4) return std::nullopt;
  std::string_view f = fields[3];
  if (f.starts_with('+')) f.remove_prefix(1);
  if (f.empty()) return std::nullopt;
  std::uint64_t blocks = 0;
  const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), blocks);
  if (ec != std::errc{} || end != f.data() + f.size()) return std::nullopt;
  if (blocks > UINT64_MAX / 1024) return std::nullopt;
  return blocks * 1024;
}

std::optional<std::uint64_t> free_bytes(const fs::path& path) {
  auto ran = vx_core::spawn::collect({"/bin/df", "-Pk", path.string()});
  if (!ran) return std::nullopt;
  return df_available(ran->out);
}

std::expected<void, PlaceError> finish_no_clobber(const fs::path& part, const fs::path& dest,
                                                  const Remover& remove) {
  const auto exists = [&] {
    const auto code = std::make_error_code(std::errc::file_exists);
    return std::unexpected(
        PlaceError{code, fmt::format("{} appeared while exporting; nothing was overwritten",
                                     vx_media::error::display(dest))});
  };
  std::error_code ec;
  fs::create_hard_link(part, dest, ec);
  if (!ec) {
    std::error_code gone;
    if (remove)
      gone = remove(part);
    else
      fs::remove(part, gone);
    if (gone)
      vx_core::log::emit(vx_core::log::Level::Warn, "vx_render::output",
                         "the finished output is in place; its partial file was left behind",
                         {{"path", vx_media::error::display(part)},
                          {"error", vx_media::error::system_error_text(gone)}});
    return {};
  }
  if (ec == std::errc::file_exists) return exists();
  if (output_present(dest)) return exists();
  // No hard links here: a rename that refuses to replace keeps the rule.
  if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  if (err == EEXIST) return exists();
  if (err != EINVAL && err != ENOSYS) {
    const auto code = std::error_code(err, std::generic_category());
    return std::unexpected(PlaceError{code, vx_media::error::system_error_text(code)});
  }
  fs::rename(part, dest, ec);
  if (ec) return std::unexpected(PlaceError{ec, vx_media::error::system_error_text(ec)});
  return {};
}

std::expected<fs::path, RenderError> unique_named_path(const fs::path& dir, const fs::path& source,
                                                       std::string_view stem,
                                                       std::string_view ext) {
  const bool bad = stem.empty() || stem.front() == '.' ||
                   stem.find_first_of(std::string_view("/:\\\0", 4)) != std::string_view::npos;
  if (bad)
    return std::unexpected(
        RenderError(RenderError::Message{output_quoted(stem) + " isn't a usable file name"}));
  std::error_code ec;
  const fs::path real_source = fs::canonical(source, ec);
  const bool guard = !ec;
  const std::set<std::string> writing = output_being_written(dir);
  for (int i = 1; i <= 999; ++i) {
    const std::string name =
        i == 1 ? fmt::format("{}.{}", stem, ext) : fmt::format("{} ({}).{}", stem, i, ext);
    const fs::path candidate = dir / name;
    if (output_present(candidate) || output_present(candidate.string() + ".part") ||
        writing.contains(name))
      continue;
    if (guard) {
      std::error_code dir_ec;
      const fs::path real_dir = fs::canonical(dir, dir_ec);
      if (!dir_ec && std::ranges::equal(real_dir / name, real_source)) continue;
    }
    return candidate;
  }
  return std::unexpected(RenderError(RenderError::Message{"could not find a free output name in " +
                                                          vx_media::error::display(dir)}));
}

}  // namespace vx_render::output
