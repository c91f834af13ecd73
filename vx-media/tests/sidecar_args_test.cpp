#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "sidecar/args.hpp"

namespace sidecar_args_test {

using namespace vx_media::sidecar;
using detail::kFormatWhitelist;
using Args = std::vector<std::string>;

struct ArgsTest : ::testing::Test {
  vx_media::testing::TempDir dir;
  std::string file;
  void SetUp() override {
    file = (dir / "in.mov").string();
    vx_media::testing::write_file(file, "x");
  }
  Args rewrite(Tool tool, const Args& args) {
    auto r = detail::rewrite_args(tool, args, "probing", "/job/in.mov");
    EXPECT_TRUE(r) << r.error().message();
    return r ? *r : Args{};
  }
  std::string refusal(Tool tool, const Args& args) {
    auto r = detail::rewrite_args(tool, args, "probing", "/job/in.mov");
    if (r) return "accepted";
    auto* refused = r.error().get_if<vx_media::MediaError::Refused>();
    return refused ? refused->arg + " | " + std::string(refused->reason) : r.error().message();
  }
  Args allow_lists(const std::string& input, bool with_formats = true) {
    Args out;
    if (with_formats) out = {"-format_whitelist", std::string(kFormatWhitelist)};
    out.insert(out.end(), {"-protocol_whitelist", "file,pipe", "-i", "file:" + input});
    return out;
  }
};

TEST_F(ArgsTest, FfmpegInputGetsAllowListsAndFixedPrefix) {
  auto out = detail::final_args(
      Tool::Ffmpeg, rewrite(Tool::Ffmpeg, {"-v", "error", "-i", file, "-c:a", "flac", "/o.flac"}),
      false);
  Args expect{"-hide_banner", "-nostdin", "-v", "error"};
  for (auto& a : allow_lists(file)) expect.push_back(a);
  expect.insert(expect.end(), {"-c:a", "flac", "/o.flac"});
  EXPECT_EQ(out, expect);
  EXPECT_EQ(kFormatWhitelist.size(), 126u);
}

TEST_F(ArgsTest, FixedPrefixPerToolAndProgress) {
  EXPECT_EQ(detail::final_args(Tool::Ffmpeg, {}, false), (Args{"-hide_banner", "-nostdin"}));
  EXPECT_EQ(detail::final_args(Tool::Ffprobe, {}, false), (Args{"-hide_banner"}));
  EXPECT_EQ(detail::final_args(Tool::Ffmpeg, {"-x"}, true),
            (Args{"-hide_banner", "-nostdin", "-progress", "pipe:2", "-nostats", "-x"}));
}

TEST_F(ArgsTest, RefusedOptionsAndInputs) {
  std::string link = (dir / "link.mov").string();
  std::filesystem::create_symlink(file, link);
  auto linked_dir = dir / "linked";
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory_symlink(dir.path(), linked_dir);
  std::string through_link = (linked_dir / "in.mov").string();
  std::string link_dotdot = (linked_dir / "sub" / ".." / "in.mov").string();
  constexpr auto kAbs = "an input must be an absolute path (never a URL, a protocol or an option)";
  constexpr auto kLinkedFolder = "an input may not lie in a folder reached through a symbolic link";
  struct Case {
    Tool tool;
    Args args;
    std::string refusal;
  } cases[] = {
      {Tool::Ffmpeg,
       {"-i", file, "-y"},
       "-y | never overwrite; write <name>.part and rename after verification"},
      {Tool::Ffprobe,
       {"-metadata", "-progress", file},
       "-progress | progress is managed by Sidecar; pass RunOptions::on_progress"},
      {Tool::Ffmpeg, {"-i", "in.mov"}, std::string("in.mov | ") + kAbs},
      {Tool::Ffmpeg,
       {"-i", "https://example.com/a.mp4"},
       std::string("https://example.com/a.mp4 | ") + kAbs},
      {Tool::Ffmpeg, {"-i", "pipe"}, std::string("pipe | ") + kAbs},
      {Tool::Ffmpeg, {"-i", "file:rel.mov"}, std::string("file:rel.mov | ") + kAbs},
      {Tool::Ffmpeg, {"-i", link}, link + " | an input may not be a symbolic link"},
      // Links in the folders above are refused too, with or without a `..`.
      {Tool::Ffmpeg, {"-i", through_link}, through_link + " | " + kLinkedFolder},
      {Tool::Ffmpeg, {"-i", link_dotdot}, link_dotdot + " | " + kLinkedFolder},
      {Tool::Ffmpeg,
       {"-i", "/nowhere/../x.mov"},
       "/nowhere/../x.mov | an input path with `..` must lead to a file that exists"},
      {Tool::Ffprobe, {"-v", "error", "tcp://host:1"}, std::string("tcp://host:1 | ") + kAbs},
      {Tool::Ffprobe, {"-v", "error", "cache:x"}, std::string("cache:x | ") + kAbs},
      {Tool::Ffprobe, {"-v", "error", "rtmpx"}, std::string("rtmpx | ") + kAbs},
      // ffprobe opens its positional argument whatever its form.
      {Tool::Ffprobe, {"-show_format", "clip.mov"}, std::string("clip.mov | ") + kAbs},
      {Tool::Ffprobe, {"-show_format", "bluray:x"}, std::string("bluray:x | ") + kAbs},
      // Filter sources may not read files or addresses.
      {Tool::Ffmpeg,
       {"-f", "lavfi", "-i", "movie=/etc/passwd"},
       "movie=/etc/passwd | a lavfi input may only use filters that open no files, devices or "
       "addresses"},
      {Tool::Ffmpeg,
       {"-f", "lavfi", "-i", "sine,amovie=/a.wav"},
       "sine,amovie=/a.wav | a lavfi input may only use filters that open no files, devices or "
       "addresses"},
      {Tool::Ffmpeg,
       {"-f", "lavfi", "-graph_file", "/g.txt", "-i", "x"},
       "-graph_file | a filter source is given with -i; it may not be read from a file"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.tool, c.args), c.refusal);
}

TEST_F(ArgsTest, LavfiGraphsAreCheckedFilterByFilter) {
  using detail::lavfi_graph_is_safe;
  EXPECT_TRUE(lavfi_graph_is_safe("anullsrc=r=48000:cl=mono"));
  EXPECT_TRUE(lavfi_graph_is_safe("sine=f=440:d=2,aformat=sample_fmts=fltp [out0]"));
  EXPECT_TRUE(lavfi_graph_is_safe("color=c=black:s=64x64:d=1;anullsrc"));
  EXPECT_TRUE(lavfi_graph_is_safe("sine=f='440,movie':d=1"));  // quoted option text
  EXPECT_FALSE(lavfi_graph_is_safe("mo'vie'=/etc/passwd"));    // quoted filter name
  EXPECT_FALSE(lavfi_graph_is_safe("mo\\vie=/etc/passwd"));
  EXPECT_FALSE(lavfi_graph_is_safe("color,subtitles=/a.srt"));
  EXPECT_FALSE(lavfi_graph_is_safe("sine[a];[a]amovie@x=f.wav"));
  EXPECT_FALSE(lavfi_graph_is_safe("drawtext=textfile=/etc/passwd"));
  EXPECT_FALSE(lavfi_graph_is_safe(""));
}

TEST_F(ArgsTest, InputRewrites) {
  auto parent = dir / "sub";
  std::filesystem::create_directory(parent);
  std::string canonical = std::filesystem::canonical(file).string();
  Args lavfi = {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono"};
  Args lavfi_then_file = lavfi;
  lavfi_then_file.insert(lavfi_then_file.end(), {"-i", file});
  Args lavfi_then_file_out = lavfi;
  for (auto& a : allow_lists(file)) lavfi_then_file_out.push_back(a);

  struct Case {
    Tool tool;
    Args in, out;
  } cases[] = {
      {Tool::Ffmpeg, {"-c", "copy", "-i"}, {"-c", "copy", "-i"}},
      {Tool::Ffmpeg,
       {"-i", file, "-f"},
       [&] {
         auto a = allow_lists(file);
         a.push_back("-f");
         return a;
       }()},
      {Tool::Ffmpeg, lavfi, lavfi},
      {Tool::Ffmpeg, lavfi_then_file, lavfi_then_file_out},
      {Tool::Ffmpeg,
       {"-f", "concat", "-i", file},
       [&] {
         Args a{"-f", "concat"};
         for (auto& x : allow_lists(file, false)) a.push_back(x);
         return a;
       }()},
      {Tool::Ffmpeg, {"-i", "file:" + file}, allow_lists(file)},
      {Tool::Ffmpeg, {"-i", (parent / ".." / "in.mov").string()}, allow_lists(canonical)},
      // Values of options with and without a "no" form are not outputs; a
      // `..` that stays in its folder reaches the tool resolved.
      {Tool::Ffmpeg,
       {"-noautorotate", "-autorotate", "0", "-map_metadata", "-1", "-i", file, "-c:v", "libx264",
        (parent / ".." / "o.mp4").string()},
       [&] {
         Args a{"-noautorotate", "-autorotate", "0", "-map_metadata", "-1"};
         for (auto& x : allow_lists(file)) a.push_back(x);
         a.insert(a.end(),
                  {"-c:v", "libx264", (std::filesystem::canonical(dir.path()) / "o.mp4").string()});
         return a;
       }()},
      {Tool::Ffmpeg, {"-i", "pipe:0"}, {"-i", "pipe:0"}},
      {Tool::Ffmpeg, {"-i", "-"}, {"-i", "-"}},
      {Tool::Ffmpeg, {"-i", "/missing/a.mov"}, allow_lists("/missing/a.mov")},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite(c.tool, c.in), c.out);
}

TEST_F(ArgsTest, FfprobePositionalInput) {
  Args lists = allow_lists(file);
  lists.erase(lists.end() - 2);  // no "-i" for a positional input
  Args expect{"-v", "error", "-show_format"};
  expect.insert(expect.end(), lists.begin(), lists.end());
  EXPECT_EQ(rewrite(Tool::Ffprobe, {"-v", "error", "-show_format", file}), expect);

  // Of two absolute arguments only the later is the input.
  Args two{"-v", "/first", file, "-of", "json"};
  Args two_out{"-v", "/first"};
  two_out.insert(two_out.end(), lists.begin(), lists.end());
  two_out.insert(two_out.end(), {"-of", "json"});
  EXPECT_EQ(rewrite(Tool::Ffprobe, two), two_out);

  // Every positional argument is an input, also beside one given with "-i".
  EXPECT_EQ(rewrite(Tool::Ffprobe, {"-i", file, "/x"}), [&] {
    auto a = allow_lists(file);
    a.insert(a.end(), lists.begin(), lists.end() - 1);
    a.push_back("file:/x");
    return a;
  }());
  EXPECT_EQ(rewrite(Tool::Ffprobe, {"-show_format"}), (Args{"-show_format"}));
}

}  // namespace sidecar_args_test
