// Enumerations carried by command arguments and by the records they hold.

#include <gtest/gtest.h>

#include "enum_table.hpp"
#include "vx_app/settings/settings_choices_json.hpp"
#include "vx_core/args.hpp"
#include "vx_core/aspect_json.hpp"
#include "vx_sound/audio_mix_json.hpp"
#include "vx_export/export_json.hpp"

namespace arg_enums_test {

using namespace vx_core;
using tables::of;
using vx_jobs::export_::ExportKind;

template <class T>
std::string arg(std::string_view key, std::string_view value) {
  json::Value body(json::Object{{std::string(key), *json::parse(value)}});
  auto r = args::read_arg<T>(args::Call("cmd", body), key);
  return r ? *json::to_json(*r, json::Layout::Compact) : r.error();
}

TEST(ArgEnums, EveryNameReadFromArguments) {
  for (const char* name : {"vx_core::aspect::Aspect", "vx_app::settings::PacingPreset",
                           "vx_jobs::motion::Strength", "vx_jobs::audio_mix::Strength",
                           "vx_jobs::voiceover::Sensitivity", "vx_jobs::export::ExportKind"}) {
    tables::check_values(of(name), record::rules::parsed_value);
    tables::check_written(of(name));
  }
  EXPECT_EQ(tables::expected_names(of("vx_app::settings::PacingPreset")),
            "expected one of `tight`, `punchy`, `my_style`, `natural`, `relaxed`, `custom`");
}

TEST(ArgEnums, FormsListsAndOptionalValues) {
  const std::string wrap = "invalid args `a` for command `cmd`: ";
  using Kinds = std::vector<ExportKind>;
  struct Case {
    std::string got;
    std::string want;
  } cases[] = {
      {arg<vx_app::settings::PacingPreset>("a", R"("my_style")"), R"("natural")"},
      {arg<vx_app::settings::PacingPreset>("a", R"("Natural")"),
       wrap +
           "unknown variant `Natural`, expected one of `tight`, `punchy`, `my_style`, `natural`, "
           "`relaxed`, `custom`"},
      {arg<aspect::Aspect>("a", R"({"4:5":true})"),
       wrap + "invalid type: boolean `true`, expected unit"},
      {arg<aspect::Aspect>("a", R"({"4:5":null,"1:1":null})"),
       wrap + "invalid value: map, expected map with a single key"},
      // The name is looked at before the value beside it.
      {arg<aspect::Aspect>("a", R"({"16:9":1})"),
       wrap + "unknown variant `16:9`, expected one of `9:16`, `4:5`, `1:1`, `4:3`"},
      {arg<aspect::Aspect>("a", "null"), wrap + "invalid type: null, expected string or map"},
      {arg<Kinds>("a", R"("social")"),
       wrap + "invalid type: string \"social\", expected a sequence"},
      {arg<Kinds>("a", "[]"), "[]"},
      {arg<Kinds>("a", R"(["social","fcpxml113","social"])"), R"(["social","fcpxml113","social"])"},
      {arg<Kinds>("a", R"(["social",3])"),
       wrap + "invalid type: integer `3`, expected string or map"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

  json::Value body = *json::parse(R"({"strength":null,"kinds":null})");
  args::Call call("audio_mix_set", body);
  EXPECT_EQ(*args::read_opt_arg<vx_jobs::audio_mix::Strength>(call, "strength"), std::nullopt);
  EXPECT_EQ(*args::read_opt_arg<Kinds>(call, "kinds"), std::nullopt);
  EXPECT_EQ(*args::read_opt_arg<Kinds>(call, "absent"), std::nullopt);
  EXPECT_EQ(args::read_arg<Kinds>(call, "kinds").error(),
            "invalid args `kinds` for command `audio_mix_set`: invalid type: null, expected a "
            "sequence");
}

}  // namespace arg_enums_test
