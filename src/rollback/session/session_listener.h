#pragma once
// What the session library asks of the game it runs: saving, loading and
// comparing frame states, re-running a frame and hearing about session
// events. The library itself knows nothing of instances, rooms or scripts.
#include <cstdint>
#include <cstring>

// Codes a backend hands to SessionListener::OnEvent.
enum SessionEventCode : int32_t {
  SESSION_CONNECTED = 1000,
  SESSION_SYNCHRONIZING = 1001,
  SESSION_SYNCHRONIZED = 1002,
  SESSION_RUNNING = 1003,
  SESSION_DISCONNECTED = 1004,
  SESSION_TIME_SYNC = 1005,
  SESSION_INTERRUPTED = 1006,
  SESSION_RESUMED = 1007,
  SESSION_GAME_FULL = 1008,
  SESSION_PLAYER_ASSIGNED = 1009,
  SESSION_CLIENT_UNSUPPORTED = 1010,
  SESSION_PROTOCOL_UNSUPPORTED = 1011,
  SESSION_GAME_ENDED = 1012,
  SESSION_CHAT = 1013,
  SESSION_PREFS_SET = 1014,
  SESSION_LATENCY_TOO_HIGH = 1015,
  SESSION_PLAYER_JOINED = 1016,
};

constexpr int32_t kSessionPrefsBytes = 800;
constexpr int32_t kSessionChatBytes = 128;

// One event: a code and fields that depend on it, laid out as int32 words
// from byte 4, texts and byte blocks after them. A networked backend fills
// it from a peer's packet, so every accessor stays inside the record: words
// past the end read 0, texts end at the record's end, a preferences size is
// clamped to the data block.
struct SessionEvent {
  static constexpr int32_t kBodyBytes = 12 + kSessionPrefsBytes;
  int32_t code = 0;
  uint8_t body[kBodyBytes] = {};

  // The k-th int32 field after the code.
  int32_t Int(int32_t k) const {
    if (k < 0 || 4 * k + 4 > kBodyBytes) return 0;
    int32_t v;
    std::memcpy(&v, body + 4 * k, 4);
    return v;
  }
  void SetInt(int32_t k, int32_t v) {
    if (k >= 0 && 4 * k + 4 <= kBodyBytes) std::memcpy(body + 4 * k, &v, 4);
  }
  // Text starting at a byte offset of the whole record (the code is bytes
  // 0 to 3), at most `limit` bytes, ending at a NUL or the record's end.
  int32_t TextLength(int32_t recordOffset, int32_t limit) const;
  void CopyText(int32_t recordOffset, int32_t limit, char* out, int32_t outSize) const;
  // Preferences of 1014: the size field clamped to 0..800 and its bytes.
  int32_t PrefsSize() const;
  const uint8_t* PrefsData() const { return body + 8; }
};

class SessionListener {
 public:
  virtual ~SessionListener() = default;
  // The blob and the instance list are memory from AllocateBuffer.
  virtual bool SaveGameState(uint8_t** data, int32_t* length, int32_t** instances,
                             int32_t* instancesLength) = 0;
  virtual bool CompressState(const uint8_t* data, int32_t length, uint8_t** out, int32_t* outLength) = 0;
  virtual bool LoadGameState(const uint8_t* data, int32_t length, const int32_t* instances,
                             int32_t instancesLength) = 0;
  virtual bool DecompressState(const uint8_t* data, int32_t length, uint8_t** out, int32_t* outLength) = 0;
  virtual bool LogGameState(const char* fileName, const uint8_t* data, int32_t length) = 0;
  virtual bool DiffStates(const uint8_t* data1, int32_t length1, const uint8_t* data2, int32_t length2) = 0;
  virtual void* AllocateBuffer(int32_t size) = 0;
  virtual void FreeBuffer(void* memory) = 0;
  virtual bool AdvanceFrame() = 0;
  virtual bool OnEvent(const SessionEvent& event) = 0;
  virtual bool IsReadyToStart() { return true; }
};
