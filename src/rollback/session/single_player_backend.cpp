#include "rollback/session/single_player_backend.h"

#include <algorithm>
#include <cstring>

#include "rollback/session/session_listener.h"

namespace session_common {

bool MayStart(bool manualStart, bool usePrefs, bool started) {
  return (!manualStart && !usePrefs) || started;
}

void SendRunning(SessionListener* listener) {
  SessionEvent event;
  event.code = SESSION_RUNNING;
  listener->OnEvent(event);
}

int32_t StartGame(bool usePrefs, bool prefsSet, bool* started) {
  if (usePrefs && !prefsSet) return SESSION_NOT_ALLOWED;
  *started = true;
  return SESSION_OK;
}

int32_t SendChat(SessionListener* listener, const char* text, int32_t to) {
  SessionEvent event;
  event.code = SESSION_CHAT;
  event.SetInt(0, 0);
  event.SetInt(1, to);
  const size_t n = text ? std::min(std::strlen(text), static_cast<size_t>(kSessionChatBytes - 1)) : 0;
  if (n) std::memcpy(event.body + 8, text, n);
  listener->OnEvent(event);
  return SESSION_OK;
}

int32_t SendPrefs(SessionListener* listener, bool usePrefs, bool running, int32_t player,
                  const uint8_t* bytes, int32_t count, bool* prefsSet) {
  if (!usePrefs || running) return SESSION_NOT_ALLOWED;
  if (count > kSessionPrefsBytes) return SESSION_PREFS_TOO_LARGE;
  SessionEvent event;
  event.code = SESSION_PREFS_SET;
  event.SetInt(0, player);
  event.SetInt(1, std::max(count, 0));
  if (bytes && count > 0) std::memcpy(event.body + 8, bytes, static_cast<size_t>(count));
  listener->OnEvent(event);
  *prefsSet = true;
  return SESSION_OK;
}

void OrInto(GameInput* input, const uint8_t* bytes, int32_t count) {
  const int32_t n = std::clamp(count, 0, kGameInputBytes);
  for (int32_t k = 0; k < n; ++k) input->bits[k] |= bytes[k];
}

}  // namespace session_common

int32_t SinglePlayerBackend::Poll() {
  if (!running_ && session_common::MayStart(manualStart_, usePrefs_, started_)) {
    running_ = true;
    session_common::SendRunning(listener_);
  }
  return SESSION_OK;
}

int32_t SinglePlayerBackend::AddPlayer(const SessionPlayer& player, int32_t* handle) {
  if (player.number != 1) return SESSION_PLAYER_OUT_OF_RANGE;
  if (handle) *handle = 0;
  return SESSION_OK;
}

int32_t SinglePlayerBackend::AddLocalInput(int32_t, const uint8_t* bytes, int32_t count) {
  if (!running_) return SESSION_NOT_RUNNING;
  session_common::OrInto(&input_, bytes, count);
  return SESSION_OK;
}

int32_t SinglePlayerBackend::SynchronizeInput(uint8_t* out, int32_t count, int32_t* disconnectFlags) {
  const int32_t n = std::clamp(count, 0, kGameInputBytes);
  if (n) std::memcpy(out, input_.bits, static_cast<size_t>(n));
  if (disconnectFlags) *disconnectFlags = 0;
  return SESSION_OK;
}

int32_t SinglePlayerBackend::AdvanceFrame() {
  ++frame_;
  input_.Clear();
  return SESSION_OK;
}

int32_t SinglePlayerBackend::StartGame() {
  return session_common::StartGame(usePrefs_, prefsSet_, &started_);
}

int32_t SinglePlayerBackend::SendChat(const char* text, int32_t to) {
  return session_common::SendChat(listener_, text, to);
}

int32_t SinglePlayerBackend::SetLocalPrefs(const uint8_t* bytes, int32_t count) {
  return session_common::SendPrefs(listener_, usePrefs_, running_, 0, bytes, count, &prefsSet_);
}
