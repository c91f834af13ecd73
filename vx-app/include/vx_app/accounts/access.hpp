#pragma once
// Which door a job's paid services are reached through: none in local-only
// mode, the relay of the signed-in account, or the user's own key from the
// secret store; and, when none is open, the sentence the stage shows in the
// service's place.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx_app {
class SecretStore;
}
namespace vx_jobs::retake {
class RemoteAi;
}

namespace vx_app::access {

enum class Door { Off, Relay, OwnKey, Unavailable };

struct Access {
  Door door = Door::Unavailable;
  std::string key;                     // the user's key, or "via-worker" through the relay
  std::optional<std::string> message;  // why there is no client
  bool open() const { return door == Door::Relay || door == Door::OwnKey; }
};

// A paid service: its entry in the secret store and what a job is told when
// the user never saved a key for it.
struct Service {
  std::string_view entry;
  std::string_view not_set_up;
};
inline constexpr Service kTranscription{"deepgram",
                                        "the transcription service isn't set up on this computer"};
inline constexpr Service kAi{"anthropic", "the AI edit isn't set up on this computer"};

// The relay slot of the core: never set, set without a client (this version
// has no relay), or set with one.
enum class Relay { Unset, Missing, Attached };

// Decided in this order: local-only mode, the relay slot, the secret store
// (which is not read when an earlier rule decides).
Access decide(bool local_only, Relay relay, SecretStore* secrets, const Service& service);

// What a job's transcription and retake stages are given for one run.
struct JobAccess {
  Access transcription;
  Access ai;
  std::shared_ptr<vx_jobs::retake::RemoteAi> relay;  // handed on whenever attached
  std::vector<std::string> keyterms;
  std::string llm_model;
  bool trim_opening_okay = false;
};

}  // namespace vx_app::access
