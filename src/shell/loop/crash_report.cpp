// Crash reports on fatal signals and on std::terminate.
#include "shell/loop/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/code/script_interface.h"
#include "core/memory/memory_manager.h"
#include "core/vm/exec/vm_exec.h"
#include "platform/console.h"

namespace {

constexpr size_t kPathCapacity = 4096;
constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kBacktraceDepth = 64;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The kind a C++ run-time failure reports as (an error, not a warning or
// an assertion).
constexpr int kRuntimeErrorKind = 1;

volatile sig_atomic_t g_enabled = 0;
volatile sig_atomic_t g_full = 0;
char g_dumpFolder[kPathCapacity];
char g_saveFolder[kPathCapacity];
bool g_installed = false;

// Output that is safe inside a signal handler: whole texts and numbers
// written straight to a descriptor.
void Put(int fd, const char* text) {
  size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t n = ::write(fd, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

void PutHex(int fd, uint64_t value, int digits) {
  char text[17];
  int n = 0;
  do {
    text[16 - ++n] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while ((value != 0 || n < digits) && n < 16);
  text[16] = 0;
  Put(fd, text + 16 - n);
}

void PutDecimal(int fd, uint64_t value) {
  char text[21];
  int n = 0;
  do {
    text[20 - ++n] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  text[20] = 0;
  Put(fd, text + 20 - n);
}

void PutPointer(int fd, const void* address) {
  Put(fd, "0x");
  PutHex(fd, reinterpret_cast<uintptr_t>(address), 1);
}

void CopyText(char* out, const char* text) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < kPathCapacity; ++n) out[n] = text[n];
  out[n] = 0;
}

// Appends text to a path buffer; false when it does not fit.
bool Append(char* path, size_t* length, const char* text) {
  for (; *text; ++text) {
    if (*length + 1 >= kPathCapacity) return false;
    path[(*length)++] = *text;
  }
  path[*length] = 0;
  return true;
}

// A random (version 4) UUID in its text form; from the clock and the
// process id when the system's random source cannot be read.
void MakeUuid(char out[37]) {
  uint8_t bytes[16] = {};
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  ssize_t got = fd >= 0 ? ::read(fd, bytes, sizeof bytes) : -1;
  if (fd >= 0) ::close(fd);
  if (got != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix[2] = {static_cast<uint64_t>(now.tv_sec) ^ (static_cast<uint64_t>(getpid()) << 32),
                       static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull};
    std::memcpy(bytes, mix, sizeof bytes);
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  int at = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[at++] = '-';
    out[at++] = "0123456789abcdef"[bytes[i] >> 4];
    out[at++] = "0123456789abcdef"[bytes[i] & 15];
  }
  out[at] = 0;
}

// Folder, then one '/' unless the folder is empty or already ends in a
// separator, then the name. An empty folder means the working directory.
bool DumpPath(const char* folder, const char* uuid, char* path) {
  size_t length = 0;
  path[0] = 0;
  size_t folderLength = std::strlen(folder);
  if (!Append(path, &length, folder)) return false;
  bool separated = folderLength == 0 || folder[folderLength - 1] == '/' || folder[folderLength - 1] == '\\';
  if (!separated && !Append(path, &length, "/")) return false;
  return Append(path, &length, uuid) && Append(path, &length, ".dmp");
}

void CopyFile(int to, const char* from) {
  int fd = ::open(from, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char block[4096];
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
    if (::write(to, block, static_cast<size_t>(n)) != n) break;
  ::close(fd);
}

bool WriteDump(int fd, int signal, const void* address) {
  Put(fd, "signal ");
  PutDecimal(fd, static_cast<uint64_t>(signal));
  Put(fd, " at ");
  PutPointer(fd, address);
  Put(fd, "\nbacktrace:\n");
  void* frames[kBacktraceDepth];
  int count = backtrace(frames, kBacktraceDepth);
  backtrace_symbols_fd(frames, count, fd);
  if (g_full) {
    Put(fd, "\nmemory map:\n");
    CopyFile(fd, "/proc/self/maps");
  }
  return fsync(fd) == 0 || errno == EINVAL;
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  const void* address = info ? info->si_addr : nullptr;
  if (signal == SIGSEGV) VM_CheckNativeStackOverflow(address);
  if (!g_enabled) {
    // Reports are off in this cycle: the default action, as if never caught.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  Runner_UnhandledExceptionFilter(signal, address);
}

void OnTerminate() {
  const char* message = "terminate called without an active exception";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
      message = "terminate called after an unknown exception";
    }
  }
  Runner_RuntimeErrorHook(kRuntimeErrorKind, "std::terminate", 0, message);
}

void InstallAlternateStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  static char* stack = static_cast<char*>(KK_MALLOC(kAltStackSize));
  if (!stack) return;
  stack_t ss{};
  ss.ss_sp = stack;
  ss.ss_size = kAltStackSize;
  sigaltstack(&ss, nullptr);
}

}  // namespace

void CrashReport_Configure(bool enabled, bool full, const char* folder) {
  CopyText(g_dumpFolder, folder);
  g_full = full ? 1 : 0;
  g_enabled = enabled ? 1 : 0;
}

void CrashReport_SetSaveFolder(const char* folder) {
  CopyText(g_saveFolder, folder);
}

void CrashReport_Install() {
  if (g_installed) return;
  g_installed = true;
  InstallAlternateStack();
  // The first backtrace loads the unwinder, which allocates: never in the handler.
  void* warm[1];
  backtrace(warm, 1);
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
  std::set_terminate(OnTerminate);
}

bool CreateMiniDump(int signal, const void* address) {
  constexpr int out = STDOUT_FILENO;
  char uuid[37];
  MakeUuid(uuid);
  Put(out, "CreateMiniDump called...\n");
  Put(out, "minidump - ");
  Put(out, uuid);
  Put(out, "\n");
  const char* folder = g_dumpFolder[0] ? g_dumpFolder : g_saveFolder;
  char path[kPathCapacity];
  int fd = -1;
  if (DumpPath(folder, uuid, path)) {
    if (folder[0]) ::mkdir(folder, 0755);
    fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (fd < 0) {
    Put(out, "CreateFile ");
    Put(out, path);
    Put(out, " failed. Error: ");
    PutDecimal(out, static_cast<uint64_t>(errno));
    Put(out, " \n");
    return false;
  }
  bool written = WriteDump(fd, signal, address);
  if (written) {
    Put(out, "Minidump created.\n");
  } else {
    Put(out, "MiniDumpWriteDump failed. Error: ");
    PutDecimal(out, static_cast<uint64_t>(errno));
    Put(out, " \n");
  }
  // The final path of the open file, as the system names it.
  char link[64] = "/proc/self/fd/";
  size_t linkLength = std::strlen(link);
  char number[21];
  int digits = 0;
  for (int v = fd; v > 0 || digits == 0; v /= 10) number[digits++] = static_cast<char>('0' + v % 10);
  while (digits > 0) link[linkLength++] = number[--digits];
  link[linkLength] = 0;
  char finalPath[kPathCapacity];
  ssize_t n = ::readlink(link, finalPath, sizeof finalPath - 1);
  finalPath[n > 0 ? n : 0] = 0;
  Put(out, "Minidump filepath is ");
  Put(out, n > 0 ? finalPath : path);
  Put(out, ".\n");
  ::close(fd);
  return written;
}

void Runner_UnhandledExceptionFilter(int signal, const void* address) {
  constexpr int out = STDOUT_FILENO;
  Put(out, "\n");
  Put(out, "Exception detected during headless!\n");
  Put(out, "TQL stack frame is!\n");
  for (const StackTraceFrame* f = g_StackTraceHead; f; f = f->prev) {
    if (!f->name) continue;
    Put(out, f->name);
    Put(out, "\n");
  }
  const VMExecContext* running = VM_GetState().innermost;
  const char* failing = running ? (running->code ? running->code->name : nullptr)
                                : (g_StackTraceHead ? g_StackTraceHead->name : nullptr);
  if (failing && failing[0]) {
    Put(out, "Failing function is\n");
    Put(out, failing);
    Put(out, "\n");
  }
  if (g_enabled) CreateMiniDump(signal, address);
  Put(out, "Exception happened code=");
  PutHex(out, static_cast<uint32_t>(signal), 8);
  Put(out, " address=");
  PutPointer(out, address);
  Put(out, "\n");
  _exit(1);
}

void Runner_RuntimeErrorHook(int kind, const char* file, int line, const char* message) {
  char text[1024];
  std::snprintf(text, sizeof text, "Error type %d at %s line %d in %s\n", kind, file ? file : "", line,
                message ? message : "");
  platform::Console_Write(text);
  _exit(1);
}
