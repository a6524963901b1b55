#include "core/errors/debugger_messages.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex& QueueLock() {
  static std::mutex m;
  return m;
}
std::vector<DebugMessage>& Queue() {
  static std::vector<DebugMessage> q;
  return q;
}
bool g_queueOverflow = false;

}  // namespace

void Debug_QueueMessage(int32_t category, const char* format, ...) {
  std::lock_guard<std::mutex> lock(QueueLock());
  std::vector<DebugMessage>& q = Queue();
  // A full queue drops the message before it is formatted.
  if (q.size() >= static_cast<size_t>(kDebugMessageLimit)) {
    g_queueOverflow = true;
    return;
  }
  char text[kDebugMessageTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  q.push_back({static_cast<uint16_t>(category), text});
}

void Debug_QueueText(int32_t category, const char* text) {
  Debug_QueueMessage(category, "%s", text ? text : "");
}

std::vector<DebugMessage> Debug_TakeMessages(bool* overflowed) {
  std::lock_guard<std::mutex> lock(QueueLock());
  std::vector<DebugMessage> out;
  out.swap(Queue());
  if (overflowed) *overflowed = g_queueOverflow;
  g_queueOverflow = false;
  return out;
}
