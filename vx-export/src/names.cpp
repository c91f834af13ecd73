#include <fmt/format.h>

#include <ctime>
#include <system_error>

#include "vx_export/export.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::export_ {
namespace {

void replace_every(std::string& s, std::string_view what, std::string_view with) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

std::string_view strip_dots_and_spaces(std::string_view s) {
  while (!s.empty() && (s.front() == '.' || s.front() == ' ')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.remove_suffix(1);
  return s;
}

std::string source_stem(const std::filesystem::path& source) {
  std::string stem = text::to_valid_utf8(source.stem().string());
  return stem.empty() ? "output" : stem;
}

}  // namespace

std::string safe_file_name(std::string_view input) {
  std::string spaced;
  text::each_char(input, [&](char32_t c) {
    bool reserved = text::is_control(c) ||
                    (c < 0x80 && std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) !=
                                     std::string_view::npos);
    vx_core::utf8::append(spaced, reserved ? U' ' : c);
  });
  std::string joined;
  for (auto piece : text::split_white(spaced)) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  std::string_view name = strip_dots_and_spaces(joined);
  if (text::char_count(name) > 120) name = strip_dots_and_spaces(text::first_chars(name, 120));
  return name.empty() ? "Untitled" : std::string(name);
}

std::string local_date(std::chrono::system_clock::time_point now) {
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  if (t < 0) return "1970-01-01";
  // The zone is read again for every export: the user may have travelled or
  // changed it since the application started.
  ::tzset();
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return "1970-01-01";
  return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string render_name(std::string_view tmpl, const std::filesystem::path& source,
                        const std::optional<std::string>& title, std::string_view mode,
                        std::string_view preset, std::chrono::system_clock::time_point now) {
  std::string name = source_stem(source);
  std::string title_text = title ? std::string(text::trim(*title)) : std::string();
  if (title_text.empty()) title_text = name;
  std::string out = check_template(tmpl) ? std::string(tmpl) : std::string("{title}");
  replace_every(out, "{title}", title_text);
  replace_every(out, "{name}", name);
  replace_every(out, "{mode}", mode);
  replace_every(out, "{preset}", preset);
  if (out.find("{date}") != std::string::npos) replace_every(out, "{date}", local_date(now));
  return safe_file_name(out);
}

std::string output_base(const Naming& naming, const std::filesystem::path& source,
                        std::string_view mode, std::chrono::system_clock::time_point now) {
  if (naming.name) {
    std::string_view trimmed = text::trim(*naming.name);
    if (!trimmed.empty()) return safe_file_name(trimmed);
  }
  return render_name(naming.name_template, source, naming.title, mode, naming.preset, now);
}

std::string mode_word(ExportKind kind, std::uint32_t width, std::uint32_t height) {
  switch (kind) {
    case ExportKind::Prores:
      return "I";
    case ExportKind::SourceCodec:
      return "H";
    case ExportKind::Smart:
      return "S";
    case ExportKind::Social:
      return fmt::format("P_{}x{}", width, height);
    case ExportKind::SocialHevc:
      return fmt::format("HEVC_{}x{}", width, height);
    case ExportKind::Fcpxml:
      return "FCP";
    case ExportKind::Fcpxml113:
      return "FCP 1.13";
    case ExportKind::PremiereXml:
      return "Premiere";
    case ExportKind::ResolveXml:
      return "Resolve";
    case ExportKind::Otio:
      return "OTIO";
    case ExportKind::Edl:
      return "EDL";
    case ExportKind::Capcut:
      return "CapCut";
  }
  return "";
}

std::string_view extension_of(ExportKind kind) {
  switch (kind) {
    case ExportKind::Prores:
    case ExportKind::SourceCodec:
    case ExportKind::Smart:
      return "mov";
    case ExportKind::Social:
    case ExportKind::SocialHevc:
      return "mp4";
    case ExportKind::Fcpxml:
    case ExportKind::Fcpxml113:
      return "fcpxml";
    case ExportKind::PremiereXml:
    case ExportKind::ResolveXml:
      return "xml";
    case ExportKind::Otio:
      return "otio";
    case ExportKind::Edl:
      return "edl";
    case ExportKind::Capcut:
      return "";
  }
  return "";
}

std::expected<std::filesystem::path, std::string> companion_folder(
    const Naming& naming, const std::filesystem::path& folder, const std::filesystem::path& source,
    Companion companion) {
  std::string_view mode = companion == Companion::Sounds      ? "sounds"
                          : companion == Companion::Voiceover ? "voiceover"
                                                              : "pictures";
  bool named = naming.name && !text::trim(*naming.name).empty();
  std::string base = output_base(naming, source, mode);
  // Without an explicit name the template alone names the pictures folder.
  if (companion != Companion::Pictures || named) base = fmt::format("{} {}", base, mode);
  std::filesystem::path path = folder / base;
  std::error_code ec;
  for (std::uint64_t n = 2; std::filesystem::exists(std::filesystem::status(path, ec)); ++n)
    path = folder / fmt::format("{} ({})", base, n);
  if (companion == Companion::Pictures) {
    std::filesystem::create_directories(path, ec);
    if (ec) return std::unexpected(fmt::format("the pictures folder: {}", ec.message()));
  }
  return path;
}

}  // namespace vx_jobs::export_
