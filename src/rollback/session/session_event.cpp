// Bounded reads of a session event's texts and preferences.
#include <algorithm>

#include "rollback/session/session_listener.h"

int32_t SessionEvent::TextLength(int32_t recordOffset, int32_t limit) const {
  const int32_t start = recordOffset - 4;
  if (start < 0 || start >= kBodyBytes || limit <= 0) return 0;
  const int32_t room = std::min(limit, kBodyBytes - start);
  const void* end = std::memchr(body + start, 0, static_cast<size_t>(room));
  return end ? static_cast<int32_t>(static_cast<const uint8_t*>(end) - (body + start)) : room;
}

void SessionEvent::CopyText(int32_t recordOffset, int32_t limit, char* out, int32_t outSize) const {
  if (outSize <= 0) return;
  const int32_t n = std::min(TextLength(recordOffset, limit), outSize - 1);
  if (n > 0) std::memcpy(out, body + (recordOffset - 4), static_cast<size_t>(n));
  out[n] = '\0';
}

int32_t SessionEvent::PrefsSize() const {
  return std::clamp(Int(1), 0, kSessionPrefsBytes);
}
