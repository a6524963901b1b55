#include "rollback/session/rollback_session.h"

#include "rollback/session/single_player_backend.h"
#include "rollback/session/sync_test_backend.h"

RollbackSession::~RollbackSession() {
  Install(nullptr);
}

void RollbackSession::Install(Backend* next) {
  delete backend;
  backend = next;
}

int32_t RollbackSession::StartSinglePlayer(SessionListener* listener, bool manualStart, bool usePrefs) {
  Install(new SinglePlayerBackend(listener, manualStart, usePrefs));
  return SESSION_OK;
}

int32_t RollbackSession::StartSyncTest(SessionListener* listener, int32_t players, int32_t inputBytes,
                                       bool manualStart, bool usePrefs) {
  Install(new SyncTestBackend(listener, players, inputBytes, manualStart, usePrefs));
  return SESSION_OK;
}

int32_t RollbackSession::Poll() {
  if (!backend) return SESSION_NO_BACKEND;
  const int32_t result = backend->Poll();
  backend->GetStats(&statistics);
  return result;
}

#define FORWARD(call) return backend ? backend->call : SESSION_NO_BACKEND

int32_t RollbackSession::AddPlayer(const SessionPlayer& player, int32_t* handle) {
  FORWARD(AddPlayer(player, handle));
}
int32_t RollbackSession::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) {
  FORWARD(AddLocalInput(handle, bytes, count));
}
int32_t RollbackSession::SynchronizeInput(uint8_t* out, int32_t count, int32_t* disconnectFlags) {
  FORWARD(SynchronizeInput(out, count, disconnectFlags));
}
int32_t RollbackSession::AdvanceFrame() {
  FORWARD(AdvanceFrame());
}
int32_t RollbackSession::SetFrameDelay(int32_t delay) {
  FORWARD(SetFrameDelay(delay));
}
int32_t RollbackSession::SetRandomInput(bool on) {
  FORWARD(SetRandomInput(on));
}
int32_t RollbackSession::MarkSyncFrame(int32_t kind) {
  FORWARD(MarkSyncFrame(kind));
}
int32_t RollbackSession::StartGame() {
  FORWARD(StartGame());
}
int32_t RollbackSession::SendChat(const char* text, int32_t to) {
  FORWARD(SendChat(text, to));
}
int32_t RollbackSession::SetPlayerPrefs(const uint8_t* bytes, int32_t count, int32_t player) {
  FORWARD(SetPlayerPrefs(bytes, count, player));
}
int32_t RollbackSession::SetLocalPrefs(const uint8_t* bytes, int32_t count) {
  FORWARD(SetLocalPrefs(bytes, count));
}
int32_t RollbackSession::SetExtraNetworkLatency(int32_t frames) {
  FORWARD(SetExtraNetworkLatency(frames));
}

#undef FORWARD

int32_t RollbackSession::GetConfirmedFrame() {
  return backend ? backend->GetConfirmedFrame() : -1;
}
