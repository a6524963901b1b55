#pragma once
// The debugger's message queue: short notes (a category and a text) that
// any module posts for the status packet of the remote debugger to carry
// (saves and loads, room switches, texture flushes, the script's debug
// messages). The queue is filled from any thread and holds at most
// kDebugMessageLimit notes until the packet takes them; past that a note is
// dropped and the overflow is marked. Nothing reads it without a debugger.
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kDebugMessageLimit = 4096;
constexpr int32_t kDebugMessageTextSize = 512;

[[gnu::format(printf, 2, 3)]] void Debug_QueueMessage(int32_t category, const char* format, ...);
// A finished text.
void Debug_QueueText(int32_t category, const char* text);

struct DebugMessage {
  uint16_t category;
  std::string text;
};
// Takes every queued message out (and clears the overflow flag).
std::vector<DebugMessage> Debug_TakeMessages(bool* overflowed);
