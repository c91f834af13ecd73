// The B-roll library: its file, the library operations as the interface
// sends them, and what they do to the folders, the items and their files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_core/ops.hpp"
#include "vx_layers/broll_library.hpp"
#include "vx_layers/broll_library_json.hpp"

namespace broll_library_test {

using namespace vx_jobs::broll_library;
using namespace support;
namespace fs = std::filesystem;
namespace json = vx_core::json;

Item sample_item(std::string id, std::optional<std::string> folder = std::nullopt) {
  return {id,   "Beach " + id, "beach.mov", id + ".mov", std::nullopt, false,
          1920, 1080,          12.5,        4096,        1700000000,   folder};
}

Library sample_library() {
  Library lib;
  lib.folders = {{"f1", "Travel"}, {"f2", "Food"}};
  lib.items = {sample_item("a", "f1"), sample_item("b"), sample_item("c", "f1")};
  lib.items[1].working = "b.mp4";
  lib.items[1].photo = true;
  lib.next_folder = 2;
  return lib;
}

using BrollFiles = TempDir;

TEST(BrollLibraryJson, ReadingRules) {
  EXPECT_EQ(ok<Library>("{}"), Library{});
  EXPECT_EQ(ok<Library>("[]"), Library{});
  const std::string item =
      R"({"id":"a","name":"Beach a","source_name":"beach.mov","file":"a.mov","photo":false,)"
      R"("width":1920,"height":1080,"duration":12.5,"bytes":4096,"added":1700000000,"x":{"y":1}})";
  EXPECT_EQ(ok<Item>(item), sample_item("a"));
  EXPECT_EQ(ok<Item>(with(item, "12.5", "12")).duration, 12.0);
  EXPECT_EQ(ok<Item>(R"(["a","Beach a","beach.mov","a.mov",null,false,1920,1080,12.5,4096,)"
                     R"(1700000000])"),
            sample_item("a"));
  const Case cases[] = {
      {with(item, "4096", "-1"), "invalid value: integer `-1`, expected u64 at line 1 column 135"},
      {with(item, R"("photo":false,)", ""), "missing field `photo` at line 1 column 155"},
      {R"({"working":1,)" + item.substr(1),
       "invalid type: integer `1`, expected a string at line 1 column 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Item>(c.text), c.want) << c.text;
  EXPECT_EQ(err<Folder>(R"(["f1"])"),
            "invalid length 1, expected struct Folder with 2 elements at line 1 column 6");
  EXPECT_EQ(err<Library>(R"({"next_folder":1,"next_folder":2})"),
            "duplicate field `next_folder` at line 1 column 30");
}

TEST_F(BrollFiles, SavedWithEveryKeyAndLoadedBack) {
  const fs::path folder = library_folder(dir_ / "data.db");
  EXPECT_EQ(folder, dir_ / "broll-library");
  EXPECT_EQ(load(folder), Library{});
  ASSERT_TRUE(save(folder, sample_library()));
  EXPECT_EQ(read(folder / "library.json"), golden("broll_library.json"));
  EXPECT_EQ(load(folder), sample_library());

  write(dir_ / "plain", "");
  auto refused = save(dir_ / "plain" / "broll-library", Library{});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("the B-roll library's folder: ")) << refused.error();
}

TEST_F(BrollFiles, ADamagedLibraryIsKeptWhenTheLibraryIsSavedAgain) {
  const fs::path folder = dir_ / "broll-library";
  const std::string damaged = R"({"items":[{"id":"a","bytes":-1}]})";
  write(folder / "library.json", damaged);
  EXPECT_EQ(load(folder), Library{});
  ASSERT_TRUE(save(folder, Library{}));
  EXPECT_EQ(set_aside_copy(folder / "library.json"), damaged);
}

TEST(BrollLibraryOps, Decoded) {
  const struct {
    const char* text;
    LibraryOp want;
  } cases[] = {
      {R"({"op":"create_folder","name":" Trips "})", CreateFolder{" Trips "}},
      {R"({"op":"delete_folder","id":"f1","items":"unfile"})",
       DeleteFolder{"f1", FolderItems::Unfile}},
      {R"(["delete_folder","f1",{"delete":null}])", DeleteFolder{"f1", FolderItems::Delete}},
      {R"({"op":"file_items","ids":["a"]})", FileItems{{"a"}, std::nullopt}},
      {R"({"op":"file_items","ids":["a"],"folder":null})", FileItems{{"a"}, std::nullopt}},
      {R"(["file_items",["a"],null])", FileItems{{"a"}, std::nullopt}},
      {R"(["move_item","a",7])", MoveItem{"a", 7}},
      {R"({"op":"remove","ids":[],"why":"x"})", Remove{}},
  };
  for (const auto& c : cases) {
    auto got = vx_core::ops::decode<LibraryOp>(json::parse(c.text).value());
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
  const Case refused[] = {
      {R"({"op":"create_folder"})", "missing field `name`"},
      {R"({"op":"delete_folder","id":"f1"})", "missing field `items`"},
      {R"({"op":"delete_folder","id":"f1","items":"keep"})",
       "unknown variant `keep`, expected `delete` or `unfile`"},
      {R"(["file_items",["a"]])",
       "invalid length 1, expected struct variant LibraryOp::FileItems with 2 elements"},
      {R"({"op":"move_folder","id":"f1","to":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"op":"move_folder","id":"f1","to":2.0})",
       "invalid type: floating point `2.0`, expected usize"},
      {R"({"op":"remove","ids":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"op":"rename","id":"a"})",
       "unknown variant `rename`, expected one of `create_folder`, `rename_folder`, "
       "`delete_folder`, `move_folder`, `file_items`, `move_item`, `rename_item`, `remove`"},
  };
  for (const auto& c : refused) {
    auto got = vx_core::ops::decode<LibraryOp>(json::parse(c.text).value());
    EXPECT_EQ(got ? "ok" : got.error(), c.want) << c.text;
  }
}

TEST(BrollLibrary, NewFolderIds) {
  const struct {
    std::vector<Folder> folders;
    std::uint64_t next;
    std::string id;
    std::uint64_t after;
  } cases[] = {
      {{}, 0, "f1", 1},
      {{{"f1", "a"}, {"f2", "b"}}, 0, "f3", 3},
      {{{"f1", "a"}, {"f3", "b"}}, 1, "f4", 4},
      {{{"f9", "a"}}, 5, "f6", 6},
  };
  for (const auto& c : cases) {
    Library lib;
    lib.folders = c.folders;
    lib.next_folder = c.next;
    EXPECT_EQ(new_folder_id(lib), c.id);
    EXPECT_EQ(lib.next_folder, c.after);
  }
}

TEST_F(BrollFiles, OperationsChangeTheLibrary) {
  const fs::path folder = dir_ / "broll-library";
  Library lib = sample_library();
  auto run = [&](std::string_view text) -> std::expected<Applied, std::string> {
    return apply(lib, vx_core::ops::decode<LibraryOp>(json::parse(text).value()).value(), folder);
  };
  EXPECT_EQ(run(R"({"op":"create_folder","name":"  Trips  "})")->folder, "f3");
  EXPECT_EQ(lib.folders.back(), (Folder{"f3", "Trips"}));
  const std::string long_name(100, 'x');
  ASSERT_TRUE(run(R"({"op":"rename_folder","id":"f3","name":")" + long_name + "\"}"));
  EXPECT_EQ(lib.folders.back().name, std::string(80, 'x'));
  ASSERT_TRUE(run(R"({"op":"move_folder","id":"f3","to":0})"));
  ASSERT_TRUE(run(R"({"op":"move_folder","id":"f1","to":99})"));
  EXPECT_EQ(lib.folders[0].id, "f3");
  EXPECT_EQ(lib.folders[2].id, "f1");
  ASSERT_TRUE(run(R"({"op":"move_item","id":"a","to":5})"));
  EXPECT_EQ(lib.items.back().id, "a");
  ASSERT_TRUE(run(R"({"op":"file_items","ids":["b","zz"],"folder":"f2"})"));
  EXPECT_EQ(folder_ids(lib.items, "f2"), std::vector<std::string>{"b"});
  ASSERT_TRUE(run(R"({"op":"file_items","ids":["b"]})"));
  EXPECT_EQ(lib.items[0].folder, std::nullopt);
  ASSERT_TRUE(run(R"({"op":"delete_folder","id":"f3","items":"unfile"})"));

  const Case refused[] = {
      {R"({"op":"create_folder","name":"   "})", "a folder needs a name"},
      {R"({"op":"rename_folder","id":"f9","name":"   "})", "no such B-roll folder"},
      {R"({"op":"file_items","ids":["b"],"folder":"f9"})", "no such B-roll folder"},
      {R"({"op":"rename_item","id":"zz","name":" "})", "a B-roll item needs a name"},
      {R"({"op":"rename_item","id":"zz","name":"x"})", "no such B-roll item"},
  };
  const Library before = lib;
  for (const auto& c : refused) {
    auto got = run(c.text);
    EXPECT_EQ(got ? "ok" : got.error(), c.want) << c.text;
  }
  EXPECT_EQ(lib, before);

  // Deleting a folder with its items deletes their files; files already gone
  // do not stop it.
  for (const char* f : {"items/a.mov", "thumbs/a.jpg", "items/b.mov", "working/b.mp4"})
    write(folder / f, "x");
  auto gone = run(R"({"op":"delete_folder","id":"f1","items":"delete"})");
  EXPECT_EQ(gone->removed, (std::vector<std::string>{"c", "a"}));
  EXPECT_FALSE(fs::exists(folder / "items/a.mov"));
  EXPECT_FALSE(fs::exists(folder / "thumbs/a.jpg"));
  EXPECT_EQ(run(R"({"op":"remove","ids":["b"]})")->removed, std::vector<std::string>{"b"});
  EXPECT_FALSE(fs::exists(folder / "working/b.mp4"));
  EXPECT_TRUE(lib.items.empty());
}

TEST_F(BrollFiles, EditsOfTheStoredLibrary) {
  const fs::path folder = dir_ / "broll-library";
  ASSERT_TRUE(save(folder, sample_library()));
  const std::string stored = read(folder / "library.json");
  EXPECT_EQ(edit(folder, RenameFolder{"f9", "x"}).error(), "no such B-roll folder");
  EXPECT_EQ(read(folder / "library.json"), stored);
  auto made = edit(folder, CreateFolder{"Trips"});
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->folder, "f3");
  EXPECT_EQ(load(folder).folders.back(), (Folder{"f3", "Trips"}));
}

TEST_F(BrollFiles, StoredNamesNeverReachOutsideTheLibrary) {
  const fs::path folder = dir_ / "broll-library";
  write(dir_ / "keep.mov", "x");
  write(folder / "items" / "x", "x");
  Item item = sample_item("x");
  item.file = "../../keep.mov";
  item.working = "..";
  EXPECT_EQ(item.stored(folder), std::nullopt);
  EXPECT_EQ(item.plays(folder), std::nullopt);
  EXPECT_EQ(sample_item("y").plays(folder), folder / "items" / "y.mov");
  std::vector<Item> items{item};
  std::vector<std::string> removed;
  remove_items(items, std::vector<std::string>{"x"}, folder, removed);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(removed, std::vector<std::string>{"x"});
  EXPECT_TRUE(fs::exists(dir_ / "keep.mov"));
}

TEST_F(BrollFiles, ImportsAreKnownByTheirContent) {
  const fs::path folder = dir_ / "broll-library";
  std::string bytes(3 << 20, 'v');
  bytes[12345] = 'x';  // the content spans several reading chunks
  write(dir_ / "clip.mov", bytes);
  auto id = content_id(dir_ / "clip.mov");
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(*id, b3sum(bytes).substr(0, 24));
  EXPECT_FALSE(content_id(dir_ / "missing.mov"));

  Library lib;
  lib.items = {sample_item(*id), sample_item("other")};
  lib.items[0].file = "clip.mov";
  write(folder / "items" / "clip.mov", bytes);
  EXPECT_TRUE(is_duplicate(lib, *id, folder));
  EXPECT_EQ(lib.items.size(), 2u);
  // The stored file is gone: the old item goes and the file comes in again.
  fs::remove(folder / "items" / "clip.mov");
  EXPECT_FALSE(is_duplicate(lib, *id, folder));
  ASSERT_EQ(lib.items.size(), 1u);
  EXPECT_EQ(lib.items[0].id, "other");
  EXPECT_FALSE(is_duplicate(lib, "new", folder));
}

TEST(BrollLibrary, SameIdAndFolderSelections) {
  std::vector<Item> items{sample_item("a"), sample_item("b", "f1"), sample_item("a", "f1")};
  EXPECT_EQ(items_in_folder(items, "f1"), (std::vector<const Item*>{&items[1], &items[2]}));
  EXPECT_TRUE(folder_ids(items, "").empty());
  drop_same_id(items, "a");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, "b");
}

}  // namespace broll_library_test
