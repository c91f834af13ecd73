#pragma once
// One description per section: its record name and its fields in declared
// order, each with key, member and whether a document may omit it. Reading,
// the hash text and every key list in an error come from these tables, so a
// field exists in exactly one place besides its struct.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "vx_core/profile.hpp"

namespace vx_core::profile::shape {

// What happens when a document leaves the field out: `Required` fails with
// "missing field", `Defaulted` keeps the struct's initialiser.
enum class Presence { Required, Defaulted };

template <class S>
using Member =
    std::variant<std::uint32_t S::*, std::int32_t S::*, float S::*, double S::*, bool S::*,
                 std::string S::*, U32Pair S::*, F64Pair S::*, BreathMode S::*, CuttingMode S::*,
                 RetakePrompt S::*, WhisperxModel S::*>;

template <class S>
struct Field {
  std::string_view key;
  Member<S> member;
  Presence presence = Presence::Required;
};

template <class S>
struct Record {
  std::string_view name;
  std::span<const Field<S>> fields;
};

template <class S>
const Record<S>& record();
template <>
const Record<VadParams>& record<VadParams>();
template <>
const Record<EnvelopeParams>& record<EnvelopeParams>();
template <>
const Record<NoiseFloorParams>& record<NoiseFloorParams>();
template <>
const Record<ThresholdParams>& record<ThresholdParams>();
template <>
const Record<SpeechParams>& record<SpeechParams>();
template <>
const Record<MusicBedParams>& record<MusicBedParams>();
template <>
const Record<BreathParams>& record<BreathParams>();
template <>
const Record<ClickParams>& record<ClickParams>();
template <>
const Record<OnsetParams>& record<OnsetParams>();
template <>
const Record<VerifierParams>& record<VerifierParams>();
template <>
const Record<PlannerParams>& record<PlannerParams>();
template <>
const Record<AudioParams>& record<AudioParams>();
template <>
const Record<TranscribeParams>& record<TranscribeParams>();
template <>
const Record<RetakeParams>& record<RetakeParams>();
template <>
const Record<VisionParams>& record<VisionParams>();

template <class S>
struct Section {
  std::string_view key;
  S Profile::*member;
};

// The fifteen sections of a profile in declared order.
inline constexpr std::tuple kSections{
    Section<VadParams>{"vad", &Profile::vad},
    Section<EnvelopeParams>{"envelope", &Profile::envelope},
    Section<NoiseFloorParams>{"noise_floor", &Profile::noise_floor},
    Section<ThresholdParams>{"thresholds", &Profile::thresholds},
    Section<SpeechParams>{"speech", &Profile::speech},
    Section<MusicBedParams>{"music_bed", &Profile::music_bed},
    Section<BreathParams>{"breath", &Profile::breath},
    Section<ClickParams>{"click", &Profile::click},
    Section<OnsetParams>{"onset", &Profile::onset},
    Section<VerifierParams>{"verifier", &Profile::verifier},
    Section<PlannerParams>{"planner", &Profile::planner},
    Section<AudioParams>{"audio", &Profile::audio},
    Section<TranscribeParams>{"transcribe", &Profile::transcribe},
    Section<RetakeParams>{"retake", &Profile::retake},
    Section<VisionParams>{"vision", &Profile::vision},
};
inline constexpr std::size_t kSectionCount = std::tuple_size_v<decltype(kSections)>;

// Calls f(section) for every section in declared order.
template <class F>
void for_each_section(F&& f) {
  std::apply([&](const auto&... s) { (f(s), ...); }, kSections);
}

// Variant names of each enumeration in declared order, indexed by the
// enumerator's value.
std::span<const std::string_view> variant_names(BreathMode);
std::span<const std::string_view> variant_names(CuttingMode);
std::span<const std::string_view> variant_names(RetakePrompt);
std::span<const std::string_view> variant_names(WhisperxModel);

}  // namespace vx_core::profile::shape
