#include "vx_jobs/job_helpers.hpp"

#include "vx_jobs/text.hpp"

namespace vx_jobs::layers {

std::optional<double> keyed_value(const Tracks& tracks, std::string_view name, std::int64_t at) {
  const auto it = tracks.find(std::string(name));
  if (it == tracks.end()) return std::nullopt;
  return vx_animate::keyframes::value_at(it->second, at);
}

}  // namespace vx_jobs::layers

namespace vx_jobs::logos {

std::string logo_copy_read_error(std::string_view error) {
  return "the logo's copy couldn't be read: " + std::string(error);
}

std::string logo_import_error(const std::filesystem::path& file, std::string_view error) {
  const std::string name = file.has_filename() ? file.filename().string() : file.string();
  return text::to_valid_utf8(name) + ": " + std::string(error);
}

}  // namespace vx_jobs::logos

namespace vx_jobs::combine {

std::optional<int> two_char_field(std::string_view field) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (field.size() != 2) return std::nullopt;
  if (digit(field[0]) && digit(field[1])) return (field[0] - '0') * 10 + (field[1] - '0');
  if ((field[0] == '+' || field[0] == '-') && digit(field[1]))
    return field[0] == '-' ? -(field[1] - '0') : field[1] - '0';
  return std::nullopt;
}

}  // namespace vx_jobs::combine
