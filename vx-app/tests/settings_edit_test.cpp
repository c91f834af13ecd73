// The checks every change of the settings passes before it is stored.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vx_app/settings/settings.hpp"

namespace settings_edit_test {

using namespace vx_app::settings;

EditChecks catalogue() {
  return {[](std::string_view id) { return id == "tolvy" || id == "highlight" || id == "bold"; },
          [](const std::vector<std::string>& terms) -> std::optional<std::string> {
            if (terms.size() > 2) return "too many key terms";
            return std::nullopt;
          }};
}

Settings normalized(Settings s) {
  normalize_edit(s, catalogue());
  return s;
}

TEST(SettingsEdit, NormalizesWhatTheInterfaceSent) {
  struct Colour {
    std::string in, out;
  } colours[] = {
      {" #ab12cd ", "#AB12CD"}, {"#ab12c", "#6B10DC"},  {"ab12cd0", "#6B10DC"},
      {"#ab12cg", "#6B10DC"},   {"#AB12CD", "#AB12CD"}, {"red", "#6B10DC"},
  };
  for (const auto& c : colours) {
    Settings s;
    s.caption_box_color = c.in;
    EXPECT_EQ(normalized(s).caption_box_color, c.out) << c.in;
  }

  Settings s;
  s.export_editor_captions = "Editable";
  s.drop_choice = "new";
  s.caption_letter_em = 0.9;
  s.caption_line_height = 5;
  s.audio_duck_db = 40;
  s.sound_favorites = {"a", " ", "a", "b", " a"};
  s.caption_favorites = {"bold", "gone", "saved-2", "bold", "saved-1"};
  s.explainer_accent = "javascript:alert(1)";
  s.motion_accent = " #00ff00";
  s.caption_accents = {{"tolvy", "#112233"}, {"bold", "url(x)"}};
  Settings n = normalized(s);
  EXPECT_EQ(n.export_editor_captions, "exact");
  EXPECT_EQ(n.drop_choice, "new");
  EXPECT_EQ(n.caption_letter_em, 0.5);
  EXPECT_EQ(n.caption_line_height, 2.0);
  EXPECT_EQ(n.audio_duck_db, 24);
  EXPECT_EQ(n.sound_favorites, (std::vector<std::string>{"a", "b", " a"}));
  EXPECT_EQ(n.caption_favorites, (std::vector<std::string>{"bold"}));
  EXPECT_EQ(n.explainer_accent, "#2BFF6E");
  EXPECT_EQ(n.motion_accent, "#00ff00");
  EXPECT_EQ(n.caption_accents, (std::map<std::string, std::string>{{"tolvy", "#112233"}}));

  s.caption_letter_em = -3;
  s.caption_line_height = std::numeric_limits<double>::infinity();
  n = normalized(s);
  EXPECT_EQ(n.caption_letter_em, -0.1);
  EXPECT_FALSE(n.caption_line_height);
  s.caption_letter_em = std::nan("");
  EXPECT_EQ(normalized(s).caption_letter_em, 0.0);
}

TEST(SettingsEdit, VoiceOverThresholds) {
  struct Case {
    std::uint32_t preroll, silence, tail;
    std::uint32_t want_preroll, want_silence, want_tail;
  } cases[] = {
      {250, 400, 100, 250, 400, 80}, {250, 400, 120, 250, 400, 150}, {250, 400, 70, 250, 400, 60},
      {5000, 50, 80, 1000, 200, 80}, {250, 5000, 80, 250, 3000, 80}, {250, 150, 300, 250, 200, 150},
  };
  for (const auto& c : cases) {
    Settings s;
    s.voiceover_preroll_ms = c.preroll;
    s.voiceover_silence_ms = c.silence;
    s.voiceover_tail_ms = c.tail;
    Settings n = normalized(s);
    EXPECT_EQ(n.voiceover_preroll_ms, c.want_preroll);
    EXPECT_EQ(n.voiceover_silence_ms, c.want_silence);
    EXPECT_EQ(n.voiceover_tail_ms, c.want_tail) << c.tail << " with silence " << c.silence;
  }
}

TEST(SettingsEdit, SavedStylesAndTextStyles) {
  Settings s;
  auto saved = [](std::string id, std::string name, std::string style) {
    SavedCaptionStyle st;
    st.id = std::move(id);
    st.name = std::move(name);
    st.style = std::move(style);
    return st;
  };
  s.caption_saved = {
      saved("saved-1", " First ", "tolvy"),   saved("saved-1", "Again", "tolvy"),
      saved("mine-2", "Not saved-", "tolvy"), saved("saved-3", "  ", "tolvy"),
      saved("saved-4", "Unknown", "gone"),    saved("saved-5", std::string(80, 'x'), "bold")};
  s.caption_saved[0].size_pct = 300;
  s.caption_saved[0].nudge_pct = -9;
  s.caption_saved[0].box_color = "nope";
  s.caption_saved[0].accent = "#00FF00 ";
  s.caption_saved[5].accent = "bad";
  s.caption_favorites = {"saved-1", "saved-4", "saved-5"};
  s.text_styles = {{"t1", "Title", "zad1:{}"}, {"t1", "Dup", "zad1:{}"},   {"t2", " ", "zad1:{}"},
                   {"t3", "Short", "zad1"},    {"t4", "Other", "abcd:{}"}, {"t5", "Fine", "zad1:"}};
  Settings n = normalized(s);
  ASSERT_EQ(n.caption_saved.size(), 2u);
  EXPECT_EQ(n.caption_saved[0].name, "First");
  EXPECT_EQ(n.caption_saved[0].size_pct, 140u);
  EXPECT_EQ(n.caption_saved[0].nudge_pct, -5);
  EXPECT_EQ(n.caption_saved[0].box_color, "#6B10DC");
  EXPECT_EQ(n.caption_saved[0].accent, "#00FF00");
  EXPECT_EQ(n.caption_saved[1].name, std::string(60, 'x'));
  EXPECT_FALSE(n.caption_saved[1].accent);
  EXPECT_EQ(n.caption_favorites, (std::vector<std::string>{"saved-1", "saved-5"}));
  ASSERT_EQ(n.text_styles.size(), 2u);
  EXPECT_EQ(n.text_styles[0].name, "Title");
  EXPECT_EQ(n.text_styles[1].id, "t5");

  s.caption_saved.clear();
  for (int i = 0; i < 250; ++i)
    s.caption_saved.push_back(saved("saved-" + std::to_string(i), "n", "tolvy"));
  EXPECT_EQ(normalized(s).caption_saved.size(), 200u);
}

TEST(SettingsEdit, FeedbackAddress) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  ana@example.com ", "ana@example.com"},    {"ana@examplecom", "feedback@vantrel.com"},
      {"@example.com", "feedback@vantrel.com"},     {"ana@.example.com", "feedback@vantrel.com"},
      {"ana@example.com.", "feedback@vantrel.com"}, {"ana@ex@ample.com", "feedback@vantrel.com"},
      {"an a@example.com", "feedback@vantrel.com"}, {"", "feedback@vantrel.com"},
  };
  for (const auto& c : cases) {
    Settings s;
    s.feedback_address = c.in;
    EXPECT_EQ(normalized(s).feedback_address, c.out) << c.in;
  }
}

TEST(SettingsEdit, ChecksAndKeptFields) {
  Settings stored;
  stored.features = {{"photos", false}};
  stored.llm_model = "stored-model";
  Settings changed;
  changed.features.clear();
  changed.llm_model = "sent-model";
  changed.pacing_v = 0;
  changed.name_template_v = 5;
  auto r = prepare_edit(changed, stored, catalogue());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->features, stored.features);
  EXPECT_EQ(r->llm_model, "stored-model");
  EXPECT_EQ(r->pacing_v, 2u);
  EXPECT_EQ(r->name_template_v, 5u);
  changed.name_template_v = 0;
  EXPECT_EQ(prepare_edit(changed, stored, catalogue())->name_template_v, 1u);

  changed.name_template = "{titel}";
  EXPECT_EQ(prepare_edit(changed, stored, catalogue()).error(),
            "the file name template needs {title} or {name}");
  changed.name_template = "{title}";
  changed.keyterms = {"a", "b", "c"};
  EXPECT_EQ(prepare_edit(changed, stored, catalogue()).error(), "too many key terms");
}

}  // namespace settings_edit_test
