// The last-resort guard against a native stack overflow while byte code
// runs: a SIGSEGV handler on an alternate signal stack. The depth guard of
// VM_Execute catches runaway recursion long before; this catches what is
// left (a builtin recursing natively, say) and ends the process at once.
// Other faults go on to the handler that was installed before it (the
// crash reporter), or to the default action.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "core/memory/memory_manager.h"
#include "core/vm/exec/vm_exec.h"

namespace {

constexpr size_t kAltStackSize = 64 * 1024;
// A fault this far below the stack's lowest address still counts as running
// off its end (the guard page and a large frame that jumped over it).
constexpr uintptr_t kOverflowSlack = 1024 * 1024;

uintptr_t g_stackLow = 0;
uintptr_t g_stackHigh = 0;
bool g_installed = false;
struct sigaction g_previous {};

bool IsStackOverflow(const void* address) {
  auto a = reinterpret_cast<uintptr_t>(address);
  return g_stackLow != 0 && a < g_stackLow + 4096 * 4 && a + kOverflowSlack >= g_stackLow;
}

void OnSegv(int signal, siginfo_t* info, void* context) {
  VM_CheckNativeStackOverflow(info->si_addr);
  if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
    g_previous.sa_sigaction(signal, info, context);
    return;
  }
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(signal);
    return;
  }
  // Not ours: let the default action happen when the fault repeats.
  ::signal(signal, SIG_DFL);
}

void RecordStackBounds() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* base = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &base, &size) == 0) {
    g_stackLow = reinterpret_cast<uintptr_t>(base);
    g_stackHigh = g_stackLow + size;
  }
  pthread_attr_destroy(&attr);
}

}  // namespace

// Only async-signal-safe work here: the fault may have come from inside the
// allocator or a console's lock, so nothing is reported beyond one write.
void VM_CheckNativeStackOverflow(const void* faultAddress) {
  if (!VM_GetState().innermost || !IsStackOverflow(faultAddress)) return;
  static const char kMessage[] = "Stack Overflow detected!!! exiting...\n";
  ssize_t written = ::write(STDOUT_FILENO, kMessage, sizeof(kMessage) - 1);
  (void)written;
  ::_exit(1);
}

void VM_InstallOverflowGuard() {
  if (g_installed) return;
  g_installed = true;
  RecordStackBounds();
  static char* altStack = static_cast<char*>(KK_MALLOC(kAltStackSize));
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = kAltStackSize;
  ss.ss_flags = 0;
  if (!altStack || sigaltstack(&ss, nullptr) != 0) return;
  struct sigaction action {};
  action.sa_sigaction = OnSegv;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &g_previous);
}
