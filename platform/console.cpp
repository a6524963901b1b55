#include "platform/console.h"

#include <unistd.h>

#include <mutex>

namespace platform {
namespace {

std::mutex g_write_lock;

void WriteAll(int fd, std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) return;  // nowhere to report a failing console
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void Console_Write(std::string_view text) {
  std::lock_guard lock(g_write_lock);
  WriteAll(STDOUT_FILENO, text);
}

void Console_WriteError(std::string_view text) {
  std::lock_guard lock(g_write_lock);
  WriteAll(STDERR_FILENO, text);
}

void Console_DebugOutput(std::string_view text) {
  std::lock_guard lock(g_write_lock);
  WriteAll(STDERR_FILENO, "[debug] ");
  WriteAll(STDERR_FILENO, text);
}

}  // namespace platform
