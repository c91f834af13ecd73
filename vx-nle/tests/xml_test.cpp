#include <gtest/gtest.h>

#include "nle_support.hpp"
#include "vx_nle/xml.hpp"

namespace xml_test {

using vx_nle::xml::escape;
using vx_nle::xml::file_url;
using vx_nle::xml::Xml;

TEST(XmlWriter, IndentsAndEscapes) {
  EXPECT_EQ(std::move(Xml("xmeml")).finish(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n");
  Xml x("t");
  x.open("clip", {{"id", "a<b"}}, ">");
  x.text("name", "R&D \"cut\"");
  x.text("n", -12);
  x.open("empty", {}, "/>");
  x.close("clip");
  std::string doc = std::move(x).finish();
  EXPECT_EQ(doc.substr(doc.find("<clip")),
            "<clip id=\"a&lt;b\">\n  <name>R&amp;D &quot;cut&quot;</name>\n  <n>-12</n>\n  "
            "<empty/>\n</clip>\n");
  nle_support::XmlDoc parsed(doc);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.one("/clip/@id"), "a<b");
  EXPECT_EQ(parsed.one("/clip/name"), "R&D \"cut\"");
}

TEST(XmlWriter, EscapedTextSurvivesARealParser) {
  std::string hostile = "tab\tline\nret\rbell\x01 it's <é> \xEF\xBF\xBE end";
  EXPECT_EQ(escape(hostile),
            "tab&#9;line&#10;ret&#13;bell\xEF\xBF\xBD it&apos;s &lt;é&gt; \xEF\xBF\xBD end");
  Xml x("t");
  x.open("v", {{"a", hostile}}, ">");
  x.text("w", hostile);
  x.close("v");
  nle_support::XmlDoc parsed(std::move(x).finish());
  ASSERT_TRUE(parsed.ok());
  // Character references keep tab, line feed and carriage return in
  // attributes, which a parser would otherwise normalise to spaces.
  EXPECT_EQ(parsed.one("/v/@a"), "tab\tline\nret\rbell\xEF\xBF\xBD it's <é> \xEF\xBF\xBD end");
}

TEST(FileUrl, SplitsHostAndEncodesThePath) {
  struct Case {
    std::string path, host, url_path;
  } cases[] = {
      {"/Users/me/My Clip.mov", "", "/Users/me/My%20Clip.mov"},
      {"\\\\srv\\share\\a.mov", "srv", "/share/a.mov"},
      {"//my host/x#1.mov", "my%20host", "/x%231.mov"},
      {"C:\\clips\\a b.mov", "", "/C:/clips/a%20b.mov"},
      {"C:\\", "", "/C:/"},
      {"/", "", "/"},
      {"/m/über:50%.mov", "", "/m/%C3%BCber%3A50%25.mov"},
  };
  for (const auto& c : cases) {
    auto u = file_url(c.path);
    ASSERT_TRUE(u) << c.path;
    EXPECT_EQ(u->host, c.host) << c.path;
    EXPECT_EQ(u->path, c.url_path) << c.path;
  }
  EXPECT_EQ(file_url("/a b")->url(), "file:///a%20b");
  EXPECT_EQ(file_url("/a b")->url("localhost"), "file://localhost/a%20b");
  for (std::string bad : {"relative/clip.mov", "", "\\\\srv", "//", "//srv/"}) {
    auto u = file_url(bad);
    ASSERT_FALSE(u) << bad;
    EXPECT_EQ(u.error().kind(), vx_nle::NleError::Kind::BadMediaUrl);
  }
  EXPECT_EQ(file_url("rel\"a").error().message(),
            "[export/nle] media_url must be an absolute path to the original file (e.g. "
            "/Users/me/clip.mov or C:\\clips\\clip.mov), got \"rel\\\"a\"");
}

TEST(PathParts, NamesAndStems) {
  using vx_nle::xml::file_name;
  using vx_nle::xml::stem;
  EXPECT_EQ(file_name("C:\\clips\\a.mov"), "a.mov");
  EXPECT_EQ(file_name("/x/a.mov"), "a.mov");
  EXPECT_EQ(file_name("/x/"), "");
  EXPECT_EQ(file_name("plain"), "plain");
  EXPECT_EQ(stem("/x/archive.tar.gz"), "archive.tar");
  EXPECT_EQ(stem("/x/.hidden"), ".hidden");
  EXPECT_EQ(stem("noext"), "noext");
}

}  // namespace xml_test
