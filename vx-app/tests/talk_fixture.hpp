#pragma once
// A recorded talk and the two outside services that answer for it, shared by
// the pipeline's end-to-end test and the example run: espeak-ng speech with a
// line said twice, a filler and long pauses over a generated picture; a
// loopback cloud recogniser that hears the words where they were laid down
// and a loopback AI service that answers the edit a person would make.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai_service.hpp"
#include "vx_app/accounts/access.hpp"
#include "vx_app/pipeline.hpp"
#include "vx_test/loopback.hpp"

namespace vx_app::testing::talk {

constexpr std::uint32_t kRate = 48000;

struct Spoken {
  std::string text;
  std::int64_t start = 0;  // samples at 48 kHz
  std::int64_t end = 0;
  enum Role { Kept, FirstTake, Filler } role = Kept;
};

struct Talk {
  std::filesystem::path video;
  std::vector<Spoken> words;
  std::vector<std::pair<std::int64_t, std::int64_t>> pauses;  // the long silences
};

// Records the talk into `dir` ("talk.mp4", 320×180 at 30 fps, AAC at 48 kHz).
Talk record_talk(const std::filesystem::path& dir);

// What the AI edit answers for the talk's words: the first attempt at the
// second line is a retake, the hesitation a filler.
extern const std::string_view kEditAnswer;
// What the title request answers.
extern const std::string_view kTitleAnswer;

// The listen endpoint: answers with the words the talk spoke and counts what
// it was asked. It takes the key "test-key" only.
class Recogniser {
 public:
  explicit Recogniser(const Talk& talk);
  int seen();

  vx_test::loopback::TestCa ca;
  vx_test::loopback::HttpsServer server;

 private:
  std::mutex mutex_;
  int requests_ = 0;
};

// Both services and the doors to them that the core opens for each run, as it
// does for a user's own saved keys. `door` may be changed under `door_mutex`
// while jobs run.
struct Services {
  explicit Services(const Talk& talk);
  // The pipeline's set-up reaching these services; `work` holds the cache.
  pipeline::Setup setup(const std::filesystem::path& work);

  Recogniser recogniser;
  ai_service::AiService ai;
  std::mutex door_mutex;
  access::JobAccess door;
};

}  // namespace vx_app::testing::talk
