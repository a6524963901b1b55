#pragma once
// One frame's input of the players as the session library carries it: a
// fixed block of bits, GAMEINPUT_MAX_BYTES x GAMEINPUT_MAX_PLAYERS bytes.
#include <cstdint>

constexpr int32_t GAMEINPUT_MAX_BYTES = 30;
constexpr int32_t GAMEINPUT_MAX_PLAYERS = 1;
constexpr int32_t kGameInputBytes = GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS;

struct GameInput {
  int32_t frame = -1;
  int32_t secondFrame = -1;
  int32_t size = 0;
  uint8_t bits[kGameInputBytes] = {};

  // size 1 to 30 (else a fatal assertion); bytes, when given, copied in.
  void Init(int32_t newSize, const uint8_t* bytes = nullptr);
  void Clear();
};
