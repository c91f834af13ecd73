#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_media/sidecar.hpp"

namespace sidecar_hostile_args_test {

namespace fs = std::filesystem;
using vx_media::MediaError;
using vx_media::sidecar::RunOptions;
using vx_media::sidecar::Tool;
using Args = std::vector<std::string>;

constexpr std::string_view kInputNotAbsolute =
    "an input must be an absolute path (never a URL, a protocol or an option)";
constexpr std::string_view kInputLink = "an input may not be a symbolic link";
constexpr std::string_view kInputLinkedFolder =
    "an input may not lie in a folder reached through a symbolic link";
constexpr std::string_view kInputClimbs =
    "an input path may not climb with `..` above the folder its first `..` leads to";
constexpr std::string_view kOutputNotAbsolute =
    "an output must be an absolute path (never a URL, a protocol or an option)";
constexpr std::string_view kOutputLink = "an output may not be a symbolic link";
constexpr std::string_view kOutputLinkedFolder =
    "an output may not lie in a folder reached through a symbolic link";
constexpr std::string_view kOutputClimbs =
    "an output path may not climb with `..` above the folder its first `..` leads to";
constexpr std::string_view kTee =
    "an output may not be written through the tee muxer, which opens every place its name lists";
constexpr std::string_view kFromFile =
    "only a plain value or a filter graph may be read from a file, never an input, an output or "
    "a format";
constexpr std::string_view kProgress =
    "progress is managed by Sidecar; pass RunOptions::on_progress";

RunOptions options(std::vector<fs::path> filter_files = {}) {
  RunOptions o;
  o.stage = "rendering";
  o.path = "/job/in.mov";
  o.timeout = std::chrono::seconds(30);
  o.filter_files = std::move(filter_files);
  return o;
}

struct Folder {
  vx_media::testing::TempDir dir;
  std::string file = (dir / "in.mov").string();
  std::string linked = (dir / "linked").string();  // a link to the folder "real"
  Folder() {
    vx_media::testing::write_file(file, "x");
    fs::create_directory(dir / "real");
    fs::create_directory(dir / "a");
    vx_media::testing::write_file(dir / "real" / "in.mov", "x");
    fs::create_directory_symlink(dir / "real", linked);
    vx_media::testing::write_file(dir / "graph.txt", "anull");
    fs::create_symlink(dir / "graph.txt", dir / "graph_link.txt");
    fs::create_symlink(dir / "victim.mp4", dir / "out_link.mp4");
  }
  std::string at(std::string_view name) const { return (dir / name).string(); }
};

TEST(SidecarHostileArgs, EveryInputAndOutputIsCheckedBeforeAnythingStarts) {
  Folder f;
  const auto marker = f.dir / "started";
  auto tools = vx_media::testing::fake_tools(
      vx_media::testing::write_script(f.dir / "tool", "touch '" + marker.string() + "'"));
  const std::string web = "http://127.0.0.1:1/x.mp4";

  struct Case {
    Tool tool;
    Args args;
    std::string arg;
    std::string_view reason;
    std::vector<fs::path> filter_files = {};
  } cases[] = {
      // A second ffprobe input, positional or after the one given with -i.
      {Tool::Ffprobe, {web, "-show_format", f.file}, web, kInputNotAbsolute},
      {Tool::Ffprobe, {"-v", "error", "-i", f.file, web}, web, kInputNotAbsolute},
      {Tool::Ffprobe, {"-show_streams", f.file, "-o", web}, web, kOutputNotAbsolute},
      {Tool::Ffprobe, {"--", "-show_format"}, "-show_format", kInputNotAbsolute},
      // ffprobe reads "-noi" as "-i" and "-noo" as "-o".
      {Tool::Ffprobe, {"-noi", web}, web, kInputNotAbsolute},
      {Tool::Ffprobe, {"-noo", web, f.file}, web, kOutputNotAbsolute},
      // Outputs of every form.
      {Tool::Ffmpeg, {"-i", f.file, "-c", "copy", web}, web, kOutputNotAbsolute},
      {Tool::Ffmpeg,
       {"-i", f.file, "-f", "mpegts", "tcp:127.0.0.1:1"},
       "tcp:127.0.0.1:1",
       kOutputNotAbsolute},
      {Tool::Ffmpeg,
       {"-i", f.file, "-shortest", "udp://127.0.0.1:1"},
       "udp://127.0.0.1:1",
       kOutputNotAbsolute},
      {Tool::Ffmpeg, {"-i", f.file, "out.mp4"}, "out.mp4", kOutputNotAbsolute},
      {Tool::Ffmpeg, {"-i", f.file, "-noshortest", web}, web, kOutputNotAbsolute},
      {Tool::Ffmpeg, {"-i", f.file, "a/../../etc/x"}, "a/../../etc/x", kOutputNotAbsolute},
      {Tool::Ffmpeg, {"-i", f.file, "--", "-x.mp4"}, "-x.mp4", kOutputNotAbsolute},
      {Tool::Ffmpeg, {"-i", f.file, "-vstats_file", web, f.at("o.mp4")}, web, kOutputNotAbsolute},
      {Tool::Ffmpeg, {"-dump_attachment:t", "", "-i", f.file}, "", kOutputNotAbsolute},
      {Tool::Ffmpeg, {"-i", f.file, f.at("out_link.mp4")}, f.at("out_link.mp4"), kOutputLink},
      {Tool::Ffmpeg,
       {"-i", f.file, f.linked + "/out.mp4"},
       f.linked + "/out.mp4",
       kOutputLinkedFolder},
      {Tool::Ffmpeg, {"-i", f.file, f.at("a/../../x.mp4")}, f.at("a/../../x.mp4"), kOutputClimbs},
      {Tool::Ffmpeg,
       {"-i", f.file, "-f", "tee", f.at("o.mp4") + "|[f=mpegts]udp://127.0.0.1:1"},
       f.at("o.mp4") + "|[f=mpegts]udp://127.0.0.1:1",
       kTee},
      // Inputs through a linked folder or climbing out of their folder.
      {Tool::Ffmpeg, {"-i", f.linked + "/in.mov"}, f.linked + "/in.mov", kInputLinkedFolder},
      {Tool::Ffmpeg,
       {"-i", "file:" + f.linked + "/in.mov"},
       "file:" + f.linked + "/in.mov",
       kInputLinkedFolder},
      {Tool::Ffmpeg, {"-i", f.at("a/../../etc/x.mov")}, f.at("a/../../etc/x.mov"), kInputClimbs},
      {Tool::Ffmpeg, {"-attach", web, "-i", f.file}, web, kInputNotAbsolute},
      // Files that filters read.
      {Tool::Ffmpeg, {"-filter_complex_script", "graph.txt"}, "graph.txt", kInputNotAbsolute},
      {Tool::Ffmpeg,
       {"-filter_complex_script", f.at("graph_link.txt")},
       f.at("graph_link.txt"),
       kInputLink},
      {Tool::Ffmpeg, {"-/filter_complex", web}, web, kInputNotAbsolute},
      {Tool::Ffmpeg, {"-/i", f.at("graph.txt")}, "-/i", kFromFile},
      {Tool::Ffmpeg, {"-i", f.file}, "pic.png", kInputNotAbsolute, {"pic.png"}},
      {Tool::Ffmpeg,
       {"-i", f.file},
       f.linked + "/in.mov",
       kInputLinkedFolder,
       {f.linked + "/in.mov"}},
      // A refused option with a stream specifier.
      {Tool::Ffmpeg, {"-progress:0", web}, "-progress:0", kProgress},
  };
  for (const auto& c : cases) {
    auto run = tools.run(c.tool, c.args, options(c.filter_files));
    if (run) {
      ADD_FAILURE() << "accepted: " << c.arg;
      continue;
    }
    auto* refused = run.error().get_if<MediaError::Refused>();
    if (!refused) {
      ADD_FAILURE() << run.error().message();
      continue;
    }
    EXPECT_EQ(refused->arg, c.arg);
    EXPECT_EQ(refused->reason, c.reason) << c.arg;
    EXPECT_EQ(refused->stage, "rendering");
  }
  EXPECT_FALSE(fs::exists(marker));

  // The same tool is started once the arguments are fit.
  EXPECT_TRUE(tools.run(Tool::Ffmpeg, {"-i", f.file, f.at("out.mp4")}, options()));
  EXPECT_TRUE(fs::exists(marker));
}

TEST(SidecarHostileArgs, LocalInputsOutputsAndFilterFilesStillRun) {
  Folder f;
  auto tools = vx_media::testing::system_tools();
  auto picture = vx_media::testing::make_media(
      f.dir / "pic.png", {"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"});
  vx_media::testing::write_file(f.dir / "graph.txt", "[0:a]volume=0.5[a]");

  auto tone = tools.run(Tool::Ffmpeg,
                        {"-v", "error", "-f", "lavfi", "-i", "sine=d=0.2", "-filter_complex_script",
                         f.at("graph.txt"), "-map", "[a]", "-f", "wav", f.at("a/../tone.wav")},
                        options());
  ASSERT_TRUE(tone) << tone.error().message();
  EXPECT_TRUE(fs::is_regular_file(f.dir / "tone.wav"));

  auto overlay =
      tools.run(Tool::Ffmpeg,
                {"-v", "error", "-f", "lavfi", "-i", "color=c=blue:s=32x32:d=0.2",
                 "-filter_complex", "movie=filename='" + picture.string() + "'[p];[0:v][p]overlay",
                 "-frames:v", "1", f.at("still.png")},
                options({picture}));
  ASSERT_TRUE(overlay) << overlay.error().message();
  EXPECT_TRUE(fs::is_regular_file(f.dir / "still.png"));

  auto probe = tools.run(
      Tool::Ffprobe,
      {"-v", "error", "-show_format", "-of", "json", "-o", f.at("probe.json"), f.at("tone.wav")},
      options());
  ASSERT_TRUE(probe) << probe.error().message();
  EXPECT_NE(vx_media::testing::read_file(f.dir / "probe.json").find("\"format_name\": \"wav\""),
            std::string::npos);
}

}  // namespace sidecar_hostile_args_test
