#pragma once
// The backend of a one-player game: the local input passes straight through.
#include "rollback/session/backend.h"
#include "rollback/session/game_input.h"

class SessionListener;

class SinglePlayerBackend : public Backend {
 public:
  SinglePlayerBackend(SessionListener* listener, bool manualStart, bool usePrefs)
      : listener_(listener), manualStart_(manualStart), usePrefs_(usePrefs) {}
  int32_t Poll() override;
  int32_t AddPlayer(const SessionPlayer& player, int32_t* handle) override;
  int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) override;
  int32_t SynchronizeInput(uint8_t* out, int32_t count, int32_t* disconnectFlags) override;
  int32_t AdvanceFrame() override;
  int32_t MarkSyncFrame(int32_t) override { return SESSION_OK; }
  int32_t StartGame() override;
  int32_t SendChat(const char* text, int32_t to) override;
  int32_t SetLocalPrefs(const uint8_t* bytes, int32_t count) override;
  int32_t GetConfirmedFrame() override { return frame_; }

 private:
  SessionListener* listener_;
  bool running_ = false;
  int32_t frame_ = -1;
  GameInput input_;
  bool manualStart_;
  bool usePrefs_;
  bool prefsSet_ = false;
  bool started_ = false;
};

// What both of our backends share: the start rule, chat and preferences
// events, and OR-ing input bytes into a block.
namespace session_common {
bool MayStart(bool manualStart, bool usePrefs, bool started);
void SendRunning(SessionListener* listener);
int32_t StartGame(bool usePrefs, bool prefsSet, bool* started);
int32_t SendChat(SessionListener* listener, const char* text, int32_t to);
// 11 when preferences are not in use or the game runs; 14 above 800 bytes.
int32_t SendPrefs(SessionListener* listener, bool usePrefs, bool running, int32_t player,
                  const uint8_t* bytes, int32_t count, bool* prefsSet);
void OrInto(GameInput* input, const uint8_t* bytes, int32_t count);
}  // namespace session_common
