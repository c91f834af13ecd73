// Unpacking dropped zip archives made with libzip: what is kept and what is
// skipped, entries that would leave the folder or are links, archives too
// large for their sizes or for the disk, damaged entries, and the swap of
// the destination folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <map>

#include "support.hpp"
#include "vx_app/media/import.hpp"

namespace zip_import_test {

namespace fs = std::filesystem;
namespace imp = vx_app::import;
using vx_app::testing::TempDir;

struct Entry {
  std::string name;
  std::string bytes;
  bool deflate = false;
  bool link = false;
};

void make_zip(const fs::path& file, const std::vector<Entry>& entries) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr) << err;
  for (const auto& e : entries) {
    // The buffers live until zip_close writes them.
    zip_source_t* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW);
    ASSERT_GE(i, 0) << e.name << ": " << zip_strerror(z);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i),
                             e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    if (e.link)
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  ASSERT_EQ(zip_close(z), 0);
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Sets both declared sizes of every entry named `name`, in the central
// directory and in its local header, leaving its data as it is.
void declare_size(const fs::path& zip, std::string_view name, std::uint32_t size, bool packed_too) {
  std::string b = read_all(zip);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>((v >> (8 * k)) & 0xff);
  };
  auto get16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
  };
  for (std::size_t at = 0; (at = b.find("PK\x01\x02", at)) != std::string::npos; ++at)
    if (b.compare(at + 46, get16(at + 28), name) == 0 && get16(at + 28) == name.size()) {
      put32(at + 24, size);
      if (packed_too) put32(at + 20, size);
    }
  for (std::size_t at = 0; (at = b.find("PK\x03\x04", at)) != std::string::npos; ++at)
    if (b.compare(at + 30, get16(at + 26), name) == 0 && get16(at + 26) == name.size()) {
      put32(at + 22, size);
      if (packed_too) put32(at + 18, size);
    }
  write_all(zip, b);
}

std::map<std::string, std::string> reasons(const imp::Extracted& x, const fs::path& zip) {
  std::map<std::string, std::string> out;
  for (const auto& s : x.skipped) {
    EXPECT_FALSE(s.cloud);
    EXPECT_TRUE(s.path.starts_with(zip.string() + ": ")) << s.path;
    out[s.path.substr(zip.string().size() + 2)] = s.reason;
  }
  return out;
}

TEST(ZipImport, KeepsMediaAndSaysWhyTheRestWasSkipped) {
  TempDir dir;
  const fs::path zip = dir / "drop.zip";
  make_zip(zip, {{"__MACOSX/._clip.mov", "meta"},
                 {"clip.mov", "movie bytes", true},
                 {"notes.txt", "text"},
                 {".hidden/clip.mov", "x"},
                 {"a/.DS_Store", "x"},
                 {"Desktop.ini", "x"},
                 {"desktop.ini", "x"},
                 {"sub/CLIP2.MOV", "upper"},
                 {"clips/", ""},
                 {"../evil.mov", "evil"},
                 {"/abs/clip.mov", "abs"},
                 {"a/../../up.mov", "up"},
                 {"link.mov", "/etc/passwd", false, true},
                 {"empty.mov", ""},
                 {"noext", "x"}});
  const fs::path dest = dir / "drop-1a2b";
  auto got = imp::extract_zip(zip, dest);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->files, (std::vector<fs::path>{dest / "clip.mov", dest / "sub" / "CLIP2.MOV"}));
  EXPECT_EQ(read_all(dest / "clip.mov"), "movie bytes");
  EXPECT_EQ(read_all(dest / "sub" / "CLIP2.MOV"), "upper");
  const std::map<std::string, std::string> want = {
      {"__MACOSX/._clip.mov", "macOS or system file"},
      {"notes.txt", "not a video"},
      {".hidden/clip.mov", "macOS or system file"},
      {"a/.DS_Store", "macOS or system file"},
      {"Desktop.ini", "not a video"},
      {"desktop.ini", "macOS or system file"},
      {"../evil.mov", "unsafe path in the zip"},
      {"/abs/clip.mov", "unsafe path in the zip"},
      {"a/../../up.mov", "unsafe path in the zip"},
      {"link.mov", "a link (skipped for safety)"},
      {"empty.mov", "empty file"},
      {"noext", "not a video"},
  };
  EXPECT_EQ(reasons(*got, zip), want);
  EXPECT_FALSE(fs::exists(dir / "evil.mov"));
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "evil.mov"));
  EXPECT_FALSE(fs::exists(dest / "link.mov"));
  EXPECT_FALSE(fs::exists(fs::path(dest).replace_extension("part")));
}

TEST(ZipImport, NaturalOrderAndAFreshDestination) {
  TempDir dir;
  const fs::path zip = dir / "parts.zip";
  make_zip(zip, {{"clip10.mov", "10"}, {"Clip2.mov", "2"}, {"clip1.mov", "1"}});
  const fs::path dest = dir / "parts";
  fs::create_directories(dest);
  write_all(dest / "old.mov", "left from before");
  auto got = imp::extract_zip(zip, dest);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->files,
            (std::vector<fs::path>{dest / "clip1.mov", dest / "Clip2.mov", dest / "clip10.mov"}));
  EXPECT_FALSE(fs::exists(dest / "old.mov"));

  // Nothing usable still gives an empty folder.
  make_zip(zip, {{"readme.txt", "x"}});
  auto none = imp::extract_zip(zip, dest);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->files.empty());
  EXPECT_TRUE(fs::is_directory(dest));
  EXPECT_TRUE(fs::is_empty(dest));
}

TEST(ZipImport, SizesJudgedBeforeAnythingIsWritten) {
  TempDir dir;
  const fs::path zip = dir / "big.zip";
  const std::string zeros_100(100u << 20, '\0');
  const std::string zeros_60(60u << 20, '\0');
  make_zip(zip, {{"bomb.mov", zeros_100, true}, {"fine.mov", zeros_60, true}});
  const fs::path dest = dir / "big";
  auto got = imp::extract_zip(zip, dest);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->files, std::vector<fs::path>{dest / "fine.mov"});
  EXPECT_EQ(fs::file_size(dest / "fine.mov"), zeros_60.size());
  EXPECT_EQ(reasons(*got, zip).at("bomb.mov"),
            "compressed too much to be a video (skipped for safety)");

  // More than the disk holds: refused, the earlier folder untouched.
  auto full = imp::extract_zip(zip, dest, [](const fs::path&) { return std::uint64_t{1000}; });
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(),
            "the zip expands to 62914560 bytes and the disk has only 1000 bytes free");
  EXPECT_EQ(fs::file_size(dest / "fine.mov"), zeros_60.size());
  EXPECT_FALSE(fs::exists(fs::path(dest).replace_extension("part")));

  // Small entries whose declared sizes add up past 200 GB.
  const fs::path huge = dir / "huge.zip";
  std::vector<Entry> many;
  for (int k = 0; k < 52; ++k) many.push_back({"p" + std::to_string(k) + ".mov", "tiny"});
  make_zip(huge, many);
  for (int k = 0; k < 52; ++k)
    declare_size(huge, "p" + std::to_string(k) + ".mov", 0xFA000000u, true);
  auto past = imp::extract_zip(huge, dir / "huge");
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "the zip expands to more than 200 GB");
  EXPECT_FALSE(fs::exists(dir / "huge.part"));
}

TEST(ZipImport, DamagedEntriesAndArchives) {
  TempDir dir;
  const fs::path zip = dir / "short.zip";
  make_zip(zip, {{"short.mov", std::string(100, 'x')}, {"good.mov", "good"}});
  declare_size(zip, "short.mov", 150, false);
  const fs::path dest = dir / "short";
  auto got = imp::extract_zip(zip, dest);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->files, std::vector<fs::path>{dest / "good.mov"});
  EXPECT_EQ(reasons(*got, zip).at("short.mov"), "damaged entry (its size doesn't match)");
  EXPECT_FALSE(fs::exists(dest / "short.mov"));

  write_all(dir / "fake.zip", "this is no archive");
  auto fake = imp::extract_zip(dir / "fake.zip", dir / "fake");
  ASSERT_FALSE(fake);
  EXPECT_TRUE(fake.error().starts_with("not a zip file the app can read: ")) << fake.error();
  auto missing = imp::extract_zip(dir / "missing.zip", dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "can't open the zip: No such file or directory");
}

TEST(ZipImport, NamesOfEntries) {
  for (std::string_view name : {"__MACOSX/x.mov", ".hidden/clip.mov", "a/.DS_Store", "desktop.ini",
                                "x/Thumbs.db", "a//.b/c.mov"})
    EXPECT_TRUE(imp::junk(name)) << name;
  for (std::string_view name : {"Desktop.ini", "thumbs.db", "a\\.b\\c.mov", "clip.mov", "a./b.mov"})
    EXPECT_FALSE(imp::junk(name)) << name;
  EXPECT_EQ(imp::enclosed_name("a/./b//c.mov"), fs::path("a/b/c.mov"));
  for (std::string_view bad :
       {"../x.mov", "/x.mov", "\\x.mov", "C:/x.mov", "C:x.mov", "a\\..\\..\\x", "", "./"})
    EXPECT_FALSE(imp::enclosed_name(bad)) << bad;
}

}  // namespace zip_import_test
