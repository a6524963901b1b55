#pragma once
// Format versions of the game data file (the header's byte 1) at which chunk
// layouts change, and the shape shared by the chunks that list optional
// entries by offset.
#include <cstdint>
#include <optional>
#include <span>

namespace datafile {

// OBJT entries carry a physics block from this version on...
inline constexpr uint8_t kFormatPhysicsBlock = 6;
// ...and its friction, awake and kinematic fields from this one.
inline constexpr uint8_t kFormatPhysicsExtra = 9;
// CODE entries refer to their byte code instead of holding it; FUNC and VARI
// gain their counts and the newer record layouts.
inline constexpr uint8_t kFormatCodeEntries = 15;

// A chunk's list of entries by index; an empty slot is written as offset 0.
template <class T>
using Slots = std::span<const std::optional<T>>;

}  // namespace datafile
