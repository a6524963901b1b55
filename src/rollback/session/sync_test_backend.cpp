#include "rollback/session/sync_test_backend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "rollback/session/session_listener.h"
#include "rollback/session/session_log.h"
#include "rollback/session/single_player_backend.h"

SyncTestBackend::SyncTestBackend(SessionListener* listener, int32_t players, int32_t inputSize,
                                 bool manualStart, bool usePrefs)
    : listener_(listener),
      sync_(listener),
      players_(players),
      inputSize_(inputSize),
      manualStart_(manualStart),
      usePrefs_(usePrefs),
      currentInputs_(static_cast<size_t>(std::max(players, 0))),
      lastInputs_(static_cast<size_t>(std::max(players, 0))) {
  SyncConfig config;
  config.listener = listener;
  config.predictionFrames = 8;
  sync_.Init(config);
}

SyncTestBackend::~SyncTestBackend() = default;

int32_t SyncTestBackend::Poll() {
  if (!running_ && session_common::MayStart(manualStart_, usePrefs_, started_)) {
    running_ = true;
    session_common::SendRunning(listener_);
  }
  return SESSION_OK;
}

int32_t SyncTestBackend::AddPlayer(const SessionPlayer& player, int32_t* handle) {
  if (player.number < 1 || player.number > players_) return SESSION_PLAYER_OUT_OF_RANGE;
  if (handle) *handle = player.number - 1;
  return SESSION_OK;
}

int32_t SyncTestBackend::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) {
  if (!running_) return SESSION_NOT_RUNNING;
  if (handle < 0 || handle >= players_) return SESSION_PLAYER_OUT_OF_RANGE;
  session_common::OrInto(&currentInputs_[static_cast<size_t>(handle)], bytes, std::min(count, inputSize_));
  return SESSION_OK;
}

int32_t SyncTestBackend::SynchronizeInput(uint8_t* out, int32_t count, int32_t* disconnectFlags) {
  const std::vector<GameInput>* source = &savedInputs_;
  if (!rollingBack_) {
    if (sync_.FrameCount() == 0) sync_.SaveCurrentFrame();
    if (randomInput_ && players_ >= 2) {
      for (int32_t i = 1; i < players_; ++i)
        for (int32_t k = 0; k < inputSize_; ++k)
          currentInputs_[static_cast<size_t>(i)].bits[k] = static_cast<uint8_t>(std::rand() & 0xFF);
    }
    source = &currentInputs_;
  }
  lastInputs_ = *source;
  const int32_t bytes = std::clamp(inputSize_, 0, kGameInputBytes);
  for (int32_t i = 0; i < players_ && i < static_cast<int32_t>(lastInputs_.size()); ++i) {
    if ((i + 1) * bytes > count) break;
    std::memcpy(out + i * bytes, lastInputs_[static_cast<size_t>(i)].bits, static_cast<size_t>(bytes));
  }
  if (disconnectFlags) *disconnectFlags = 0;
  return SESSION_OK;
}

int32_t SyncTestBackend::AdvanceFrame() {
  const int32_t before = sync_.FrameCount();
  sync_.IncrementFrame();
  for (GameInput& input : currentInputs_) input.Clear();
  if (rollingBack_) return SESSION_OK;

  const int32_t now = sync_.FrameCount();
  savedFrameNumber_ = now;
  savedInputs_ = lastInputs_;
  const SavedFrame& last = sync_.GetLastSavedFrame();
  savedState_.assign(last.state, last.state + (last.state ? last.size : 0));
  savedChecksum_ = last.checksum;

  if (before == syncFrame_ || before == syncFrame_ + 1) {
    lastVerified_ = now;
    return SESSION_OK;
  }
  if (now <= lastVerified_) return SESSION_OK;
  Verify(now);
  return SESSION_OK;
}

// Loads the last verified frame, re-simulates it and compares. A mismatch
// is reported and the game goes on with the re-simulated state; only an
// attached debugger is stopped.
void SyncTestBackend::Verify(int32_t now) {
  sync_.LoadFrame(lastVerified_);
  rollingBack_ = true;
  listener_->AdvanceFrame();
  if (savedFrameNumber_ != sync_.FrameCount()) {
    std::cerr << "Frame number " << savedFrameNumber_ << " does not match saved frame number " << now
              << std::endl;
    ++desyncs_;
    Rollback_BreakIfDebugged();
  }
  const SavedFrame& last = sync_.GetLastSavedFrame();
  if (last.checksum != savedChecksum_) {
    listener_->LogGameState("state-original.log", savedState_.data(),
                            static_cast<int32_t>(savedState_.size()));
    listener_->LogGameState("state-rollback.log", last.state, last.state ? last.size : 0);
    listener_->DiffStates(savedState_.data(), static_cast<int32_t>(savedState_.size()), last.state,
                          last.state ? last.size : 0);
    std::cerr << "Checksum for frame " << now << " does not match saved (" << last.checksum
              << " != " << savedChecksum_ << ")" << std::endl;
    ++desyncs_;
    Rollback_BreakIfDebugged();
  }
  lastVerified_ = now;
  rollingBack_ = false;
}

int32_t SyncTestBackend::SetRandomInput(bool on) {
  randomInput_ = on;
  return SESSION_OK;
}

int32_t SyncTestBackend::MarkSyncFrame(int32_t) {
  syncFrame_ = sync_.FrameCount();
  return SESSION_OK;
}

int32_t SyncTestBackend::StartGame() {
  return session_common::StartGame(usePrefs_, prefsSet_, &started_);
}

int32_t SyncTestBackend::SendChat(const char* text, int32_t to) {
  return session_common::SendChat(listener_, text, to);
}

int32_t SyncTestBackend::SetPlayerPrefs(const uint8_t* bytes, int32_t count, int32_t player) {
  return session_common::SendPrefs(listener_, usePrefs_, running_, player, bytes, count, &prefsSet_);
}

int32_t SyncTestBackend::SetLocalPrefs(const uint8_t* bytes, int32_t count) {
  return session_common::SendPrefs(listener_, usePrefs_, running_, 0, bytes, count, &prefsSet_);
}

int32_t SyncTestBackend::GetConfirmedFrame() {
  const int32_t frame = rollingBack_ ? sync_.FrameCount() : sync_.FrameCount() - 1;
  return std::max(frame, 0);
}
