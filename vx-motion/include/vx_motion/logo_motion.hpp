#pragma once
// How a logo comes on screen: its entrance, the side it comes from, its pace,
// a delay and its easing.

#include <cstdint>
#include <span>
#include <string_view>

namespace vx_motion::logo_motion {

enum class From : std::uint8_t { Left, Right, Top, Bottom };
enum class Easing : std::uint8_t { Smooth, Snappy, Bounce, Linear };
enum class Entrance : std::uint8_t { Wipe, Write, Outline, Slide, Pop, Fade, Zoom, Rise };

struct LogoMotion {
  Entrance entrance = Entrance::Wipe;
  From from = From::Left;  // where a wipe or slide starts; "left" wipes left to right
  double speed = 1.0;      // 1 is the natural pace
  double delay = 0.0;      // seconds before the entrance starts
  Easing easing = Easing::Smooth;
  friend bool operator==(const LogoMotion&, const LogoMotion&) = default;
};

// The motion as it is stored and played: speed within 0.5 to 2, delay within
// 0 to 1.5 seconds; a speed that is not finite becomes 1, such a delay 0.
// Reading keeps what the file holds; this is the step before use.
LogoMotion clamped(LogoMotion motion);

// The built-in entrances with the words that tell the AI service what each
// looks like, in entrance order.
struct CatalogueEntry {
  Entrance entrance = Entrance::Wipe;
  std::string_view description;
};
std::span<const CatalogueEntry> catalogue();

}  // namespace vx_motion::logo_motion
