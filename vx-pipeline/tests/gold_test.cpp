// The gold registry: entries with the keys other tools add, recording an
// approved hand edit, and the pieces of the hand-edit account.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_pipeline/gold.hpp"
#include "vx_pipeline/gold_json.hpp"

namespace gold_test {

using namespace vx_jobs::gold;
using namespace support;
namespace fs = std::filesystem;
namespace json = vx_core::json;

using GoldFiles = TempDir;

TEST(GoldRegEntryJson, FurtherKeysAreKeptAndWrittenLast) {
  const RegEntry e = ok<RegEntry>(
      R"({"notes":{"verdict":"ok","n":[1,2]},"name":"a","raw_name":"a.mov","raw_file":null,)"
      R"("raw_blake3":"h1","gold":"eval/gold/a.edited.md","zeta":1,"zeta":2,"alpha":null})");
  EXPECT_EQ(e.raw_file, std::nullopt);
  EXPECT_EQ(compact(e), R"({"name":"a","raw_name":"a.mov","raw_blake3":"h1",)"
                        R"("gold":"eval/gold/a.edited.md","alpha":null,)"
                        R"("notes":{"n":[1,2],"verdict":"ok"},"zeta":2})");
  const Case cases[] = {
      {R"({"name":"a","raw_name":"a","raw_blake3":"h"})",
       "missing field `gold` at line 1 column 44"},
      {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
      {R"(["a","a.mov",null,"h","c",null,null,"g",null])",
       "invalid type: sequence, expected struct RegEntry at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<RegEntry>(c.text), c.want) << c.text;
}

TEST_F(GoldFiles, ApprovalsPointTheRecordingsEntryAtItsAccount) {
  const fs::path root = dir_ / "eval";
  fs::create_directories(dir_ / "docs" / "gold");
  EXPECT_EQ(gold_folder(root), dir_ / "docs" / "gold");
  EXPECT_EQ(gold_folder(dir_ / "corpus"), dir_ / "corpus" / "gold");
  write(registry_path(root), R"([{"name":"a","raw_name":"a.mov","raw_blake3":"h1","gold":"old.md",)"
                             R"("verdict":{"by":"tool"}}])");
  const Approved a{"a", "a.mov", "h1", "approved in app"};
  auto written = write_from_plan(root, a, "# a\n");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, dir_ / "docs" / "gold" / "a.edited.md");
  EXPECT_EQ(read(*written), "# a\n");
  // Approving again, and a new recording.
  ASSERT_TRUE(write_from_plan(root, a, "# a again\n"));
  ASSERT_TRUE(write_from_plan(root, {"b/c: d", "b.mov", "h2", "x"}, "# b\n"));
  EXPECT_EQ(read(registry_path(root)), golden("gold_registry.json"));
}

TEST_F(GoldFiles, ARegistryThatDoesNotLoadIsNeverReplaced) {
  const fs::path root = dir_ / "corpus";
  const std::string lacking = R"([{"name":"a","raw_name":"a.mov","raw_blake3":"h1"}])";
  for (const std::string& text : {lacking, std::string("[{")}) {
    write(registry_path(root), text);
    auto refused = write_from_plan(root, {"b", "b.mov", "h2", "x"}, "# b\n");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("left as it is"), std::string::npos) << refused.error();
    EXPECT_EQ(read(registry_path(root)), text);
    EXPECT_FALSE(load_registry(root));
  }
  fs::remove(registry_path(root));
  EXPECT_EQ(load_registry(root).value(), std::vector<RegEntry>{});
}

TEST(GoldAccount, Pieces) {
  const std::vector<std::string> texts{"so", "um", "yes"};
  EXPECT_EQ(quoted(texts), (std::vector<std::string>{"\"so\"", "\"um\"", "\"yes\""}));
  const std::vector<std::size_t> at{2, 0, 2};
  EXPECT_EQ(texts_at(at, texts), (std::vector<std::string>{"yes", "so", "yes"}));
  EXPECT_EQ(safe_name("b/c: d"), "b_c__d");
  EXPECT_EQ(safe_name(".."), "_..");
}

}  // namespace gold_test
