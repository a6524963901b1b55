#pragma once
// The backend interface of the session library: what decides when the game
// starts, gathers the players' inputs of a frame and hears that a frame is
// done. Every operation answers with a result code.
#include <cstdint>

enum SessionResult : int32_t {
  SESSION_OK = 0,
  SESSION_NO_BACKEND = 1,
  SESSION_PLAYER_OUT_OF_RANGE = 3,
  SESSION_NOT_SUPPORTED = 5,
  SESSION_NOT_RUNNING = 6,
  SESSION_NOT_ALLOWED = 11,
  SESSION_PREFS_TOO_LARGE = 14,
};

// A player given to AddPlayer: type 0 local, 1 remote; number from 1.
struct SessionPlayer {
  int32_t type = 0;
  int32_t number = 1;
};

// Filled after every poll; no backend of ours fills it.
struct SessionStats {
  uint8_t bytes[48] = {};
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int32_t Poll() { return SESSION_OK; }
  virtual int32_t AddPlayer(const SessionPlayer& player, int32_t* handle) = 0;
  virtual int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) = 0;
  virtual int32_t SynchronizeInput(uint8_t* out, int32_t count, int32_t* disconnectFlags) = 0;
  virtual int32_t AdvanceFrame() { return SESSION_OK; }
  virtual int32_t SetFrameDelay(int32_t) { return SESSION_NOT_SUPPORTED; }
  virtual int32_t SetRandomInput(bool) { return SESSION_NOT_SUPPORTED; }
  virtual int32_t MarkSyncFrame(int32_t) { return SESSION_NOT_SUPPORTED; }
  virtual int32_t StartGame() { return SESSION_NOT_SUPPORTED; }
  virtual int32_t SendChat(const char*, int32_t) { return SESSION_NOT_SUPPORTED; }
  virtual int32_t SetPlayerPrefs(const uint8_t*, int32_t, int32_t) { return SESSION_NOT_SUPPORTED; }
  virtual int32_t SetLocalPrefs(const uint8_t*, int32_t) { return SESSION_NOT_SUPPORTED; }
  virtual int32_t SetExtraNetworkLatency(int32_t) { return SESSION_NOT_SUPPORTED; }
  virtual int32_t GetConfirmedFrame() { return -1; }
  virtual void GetStats(SessionStats*) {}
};
