#include "core/errors/process_end.h"

#include <atomic>

namespace {

// Written on the main thread; atomic so a worker may ask too.
std::atomic<bool> g_requested{false};
std::atomic<int32_t> g_code{0};

}  // namespace

void Runner_RequestEnd(int32_t code) {
  bool expected = false;
  if (g_requested.compare_exchange_strong(expected, true)) g_code.store(code);
}

bool Runner_EndRequested() {
  return g_requested.load();
}

int32_t Runner_RequestedExitCode() {
  return g_code.load();
}

bool& Runner_QuitReceived() {
  static bool received = false;
  return received;
}

void Runner_ClearEndRequest() {
  g_code.store(0);
  g_requested.store(false);
}
