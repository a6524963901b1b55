#pragma once
// The engine's one handle on the session library. Every operation goes to
// the running backend; without one it answers 1 (GetConfirmedFrame -1).
#include <cstdint>

#include "rollback/session/backend.h"

class SessionListener;

class RollbackSession {
 public:
  RollbackSession() = default;
  ~RollbackSession();
  RollbackSession(const RollbackSession&) = delete;
  RollbackSession& operator=(const RollbackSession&) = delete;

  int32_t StartSinglePlayer(SessionListener* listener, bool manualStart, bool usePrefs);
  int32_t StartSyncTest(SessionListener* listener, int32_t players, int32_t inputBytes, bool manualStart,
                        bool usePrefs);

  int32_t Poll();
  int32_t AddPlayer(const SessionPlayer& player, int32_t* handle);
  int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count);
  int32_t SynchronizeInput(uint8_t* out, int32_t count, int32_t* disconnectFlags);
  int32_t AdvanceFrame();
  int32_t SetFrameDelay(int32_t delay);
  int32_t SetRandomInput(bool on);
  int32_t MarkSyncFrame(int32_t kind);
  int32_t StartGame();
  int32_t SendChat(const char* text, int32_t to);
  int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t count, int32_t player);
  int32_t SetLocalPrefs(const uint8_t* bytes, int32_t count);
  int32_t SetExtraNetworkLatency(int32_t frames);
  int32_t GetConfirmedFrame();

  Backend* backend = nullptr;
  SessionStats statistics;
  int32_t lastStateBytes = 0;
  int32_t lastInstanceCount = 0;

 private:
  void Install(Backend* next);
};
