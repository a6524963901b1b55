#pragma once
// The sync test: every frame is simulated, the state one frame back is
// loaded, the frame is simulated again with the same inputs, and the two
// checksums must agree. A mismatch means the game reads something that the
// saved state and the inputs do not carry.
#include <vector>

#include "rollback/session/backend.h"
#include "rollback/session/game_input.h"
#include "rollback/session/sync.h"

class SessionListener;

class SyncTestBackend : public Backend {
 public:
  SyncTestBackend(SessionListener* listener, int32_t players, int32_t inputSize, bool manualStart,
                  bool usePrefs);
  ~SyncTestBackend() override;
  int32_t Poll() override;
  int32_t AddPlayer(const SessionPlayer& player, int32_t* handle) override;
  int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) override;
  int32_t SynchronizeInput(uint8_t* out, int32_t count, int32_t* disconnectFlags) override;
  int32_t AdvanceFrame() override;
  int32_t SetRandomInput(bool on) override;
  int32_t MarkSyncFrame(int32_t) override;
  int32_t StartGame() override;
  int32_t SendChat(const char* text, int32_t to) override;
  int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t count, int32_t player) override;
  int32_t SetLocalPrefs(const uint8_t* bytes, int32_t count) override;
  int32_t GetConfirmedFrame() override;

  // Desync reports seen (frame-number and checksum mismatches).
  int32_t Desyncs() const { return desyncs_; }

 private:
  void Verify(int32_t now);
  SessionListener* listener_;
  Sync sync_;
  int32_t players_;
  int32_t inputSize_;
  int32_t lastVerified_ = 0;
  int32_t syncFrame_ = -1;
  bool rollingBack_ = false;
  bool running_ = false;
  bool randomInput_ = true;
  bool manualStart_;
  bool usePrefs_;
  bool started_ = false;
  bool prefsSet_ = false;
  std::vector<GameInput> currentInputs_;
  std::vector<GameInput> lastInputs_;
  int32_t savedFrameNumber_ = 0;
  int32_t savedChecksum_ = 0;
  std::vector<uint8_t> savedState_;
  std::vector<GameInput> savedInputs_;
  int32_t desyncs_ = 0;
};
