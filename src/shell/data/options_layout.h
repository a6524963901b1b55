#pragma once
// The options chunk's older layout, shared by its reader and its writer: a
// row of 32-bit words, one per option flag (set when the word is not 0).
#include <array>
#include <cstdint>

struct OptionsFlagWord {
  uint32_t at;  // byte offset in the older layout
  int bit;
};

inline constexpr std::array<OptionsFlagWord, 21> kOptionsOlderFlagWords = {{
    {0, 0},   {4, 1},    {12, 3},   {16, 4},   {24, 5},   {28, 6},   {52, 8},
    {60, 9},  {64, 10},  {68, 11},  {72, 12},  {76, 13},  {80, 14},  {88, 15},
    {92, 16}, {108, 17}, {116, 18}, {124, 20}, {128, 21}, {132, 22}, {136, 23},
}};

// Older-layout offsets of the fields that are not flags.
inline constexpr uint32_t kOptionsOlderIntSetting = 20;
inline constexpr uint32_t kOptionsOlderWindowColour = 32;
inline constexpr uint32_t kOptionsOlderValue36 = 56;
inline constexpr uint32_t kOptionsOlderValue40 = 84;
inline constexpr uint32_t kOptionsOlderImage = 104;
inline constexpr uint32_t kOptionsOlderValue56 = 112;
inline constexpr uint32_t kOptionsOlderConstants = 140;
// The newer layout's constants follow its 60-byte fixed part.
inline constexpr uint32_t kOptionsNewerConstants = 60;
