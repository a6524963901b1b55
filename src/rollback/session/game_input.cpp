#include "rollback/session/game_input.h"

#include <cstring>

#include "rollback/session/session_log.h"

namespace {
constexpr const char* kFile = "multiplayer/lib/game_input";
}

void GameInput::Init(int32_t newSize, const uint8_t* bytes) {
  ROLLBACK_ASSERT(newSize, kFile, 24);
  ROLLBACK_ASSERT(newSize <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS, kFile, 25);
  frame = -1;
  size = newSize;
  std::memset(bits, 0, sizeof bits);
  if (bytes) std::memcpy(bits, bytes, static_cast<size_t>(newSize));
}

void GameInput::Clear() {
  std::memset(bits, 0, sizeof bits);
}
