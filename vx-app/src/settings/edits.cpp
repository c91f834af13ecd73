// The checks of a change of the settings. They run for a change made on this
// machine and for rows pulled from another one alike, so that neither can
// store a value the other could not.

#include <algorithm>
#include <cmath>
#include <set>

#include "vx_app/settings/settings.hpp"
#include "vx_export/export.hpp"
#include "vx_jobs/text.hpp"

namespace vx_app::settings {

namespace text = vx_jobs::text;

bool is_hex_colour(std::string_view t) {
  return t.size() == 7 && t[0] == '#' && std::all_of(t.begin() + 1, t.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c));
         });
}

std::string box_colour_or_default(std::string_view colour) {
  auto t = text::trim(colour);
  if (!is_hex_colour(t)) return default_caption_box_color();
  std::string out(t);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

namespace {

constexpr std::size_t kMaxSaved = 200;
constexpr std::size_t kNameChars = 60;

bool blank(std::string_view s) {
  return text::trim(s).empty();
}

std::string cut_name(std::string_view name) {
  return std::string(text::first_chars(text::trim(name), kNameChars));
}

double letter_em(double v) {
  if (!std::isfinite(v)) v = 0;
  return std::clamp(v, -0.1, 0.5);
}

std::optional<double> line_height(std::optional<double> v) {
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return std::clamp(*v, 0.8, 2.0);
}

// An accent colour kept only when it is a colour text (trimmed).
std::optional<std::string> accent(std::string_view colour) {
  auto t = text::trim(colour);
  if (!is_hex_colour(t)) return std::nullopt;
  return std::string(t);
}

bool known_style(const EditChecks& checks, std::string_view id) {
  return !checks.is_caption_style || checks.is_caption_style(id);
}

// The feedback address rules: one "@" that is not first, a domain with a dot
// that neither starts nor ends the address's end, no white space or control
// character, at most 254 bytes.
bool good_address(std::string_view a) {
  auto at = a.find('@');
  if (at == std::string_view::npos || at == 0 || a.size() > 254) return false;
  auto domain = a.substr(at + 1);
  if (domain.empty() || domain.find('@') != std::string_view::npos ||
      domain.find('.') == std::string_view::npos || domain.front() == '.' || a.back() == '.')
    return false;
  bool clean = true;
  text::each_char(a, [&](char32_t c) {
    if (text::is_white_space(c) || text::is_control(c)) clean = false;
  });
  return clean;
}

void dedupe_plain(std::vector<std::string>& list) {
  std::vector<std::string> kept;
  for (auto& e : list)
    if (!blank(e) && std::find(kept.begin(), kept.end(), e) == kept.end()) kept.push_back(e);
  list = std::move(kept);
}

void voiceover_thresholds(Settings& s) {
  std::uint32_t preroll = std::min<std::uint32_t>(s.voiceover_preroll_ms, 1000);
  std::uint32_t silence = std::clamp<std::uint32_t>(s.voiceover_silence_ms, 200, 3000);
  std::uint32_t tail = std::min({s.voiceover_tail_ms, silence, 1000u});
  std::uint32_t snapped = 60;
  for (std::uint32_t step : {80u, 150u}) {
    auto dist = [&](std::uint32_t v) { return v > tail ? v - tail : tail - v; };
    if (dist(step) < dist(snapped)) snapped = step;
  }
  s.voiceover_preroll_ms = preroll;
  s.voiceover_silence_ms = silence;
  s.voiceover_tail_ms = std::min(silence, snapped);
}

}  // namespace

void normalize_edit(Settings& s, const EditChecks& checks) {
  s.caption_box_color = box_colour_or_default(s.caption_box_color);
  if (s.export_editor_captions != "editable" && s.export_editor_captions != "exact")
    s.export_editor_captions = "exact";
  if (s.drop_choice != "ask" && s.drop_choice != "add" && s.drop_choice != "new")
    s.drop_choice = "ask";
  s.caption_letter_em = letter_em(s.caption_letter_em);
  s.caption_line_height = line_height(s.caption_line_height);

  // The other colour texts: a text that is not a colour is not kept.
  s.explainer_accent = accent(s.explainer_accent).value_or(default_explainer_accent());
  s.motion_accent = accent(s.motion_accent).value_or("");
  std::erase_if(s.caption_accents, [](const auto& e) { return !is_hex_colour(e.second); });

  std::vector<SavedCaptionStyle> saved;
  std::set<std::string> saved_ids;
  for (auto& st : s.caption_saved) {
    if (saved.size() == kMaxSaved) break;
    if (!st.id.starts_with("saved-") || blank(st.name) || !known_style(checks, st.style) ||
        !saved_ids.insert(st.id).second)
      continue;
    st.name = cut_name(st.name);
    st.letter_em = letter_em(st.letter_em);
    st.line_height = line_height(st.line_height);
    st.size_pct = std::clamp<std::uint32_t>(st.size_pct, 70, 140);
    st.nudge_pct = std::clamp(st.nudge_pct, -5, 5);
    st.box_color = box_colour_or_default(st.box_color);
    if (st.accent) st.accent = accent(*st.accent);
    saved.push_back(std::move(st));
  }
  s.caption_saved = std::move(saved);

  auto address = text::trim(s.feedback_address);
  s.feedback_address = good_address(address) ? std::string(address) : default_feedback_address();

  voiceover_thresholds(s);

  std::vector<std::string> favorites;
  for (auto& f : s.caption_favorites)
    if ((known_style(checks, f) || saved_ids.count(f)) &&
        std::find(favorites.begin(), favorites.end(), f) == favorites.end())
      favorites.push_back(f);
  s.caption_favorites = std::move(favorites);
  for (auto* list : {&s.sound_favorites, &s.broll_favorites, &s.animate_favorites,
                     &s.transition_favorites, &s.rail_order, &s.font_favorites})
    dedupe_plain(*list);

  std::vector<TextStyle> styles;
  std::set<std::string> style_ids;
  for (auto& st : s.text_styles) {
    if (styles.size() == kMaxSaved) break;
    if (blank(st.id) || blank(st.name) || st.style.size() < 5 || !st.style.starts_with("zad1:") ||
        !style_ids.insert(st.id).second)
      continue;
    st.name = cut_name(st.name);
    styles.push_back(std::move(st));
  }
  s.text_styles = std::move(styles);

  s.audio_duck_db = std::clamp(s.audio_duck_db, 0, 24);
}

std::expected<void, std::string> check_edit(const Settings& s, const EditChecks& checks) {
  if (auto ok = vx_jobs::export_::check_template(s.name_template); !ok)
    return std::unexpected(ok.error());
  if (checks.check_keyterms)
    if (auto refused = checks.check_keyterms(s.keyterms)) return std::unexpected(*refused);
  return {};
}

std::expected<Settings, std::string> prepare_edit(Settings s, const Settings& stored,
                                                  const EditChecks& checks) {
  // Feature switches change only through their own command, the model only
  // through the core.
  s.features = stored.features;
  s.llm_model = stored.llm_model;
  s.pacing_v = 2;
  s.name_template_v = std::max<std::uint32_t>(s.name_template_v, 1);
  normalize_edit(s, checks);
  if (auto ok = check_edit(s, checks); !ok) return std::unexpected(ok.error());
  return s;
}

}  // namespace vx_app::settings
