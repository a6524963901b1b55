#pragma once
// Crash reports: with "-minidump", "-fullminidump" or "-headless" the fatal
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are caught on an
// alternate stack. The handler prints the script call stack, writes a dump
// ("<UUID>.dmp": a text backtrace, and the memory map for a full dump) into
// the dump folder or the save area, and ends the process with status 1.
// Everything it does after the fault allocates nothing and uses only
// async-signal-safe calls.

// Settings of the cycle (command line): dumps on, full dumps, and the
// "-minidumpdir" folder ("" for the save area). Text longer than the
// handler's buffers is cut.
void CrashReport_Configure(bool enabled, bool full, const char* folder);
// The save-area prefix, once known (the dump folder when none is given).
void CrashReport_SetSaveFolder(const char* folder);

// Installs the signal handlers and the terminate handler (once; later
// calls do nothing).
void CrashReport_Install();

// Writes a dump for a fault of signal at address; prints its four messages
// on standard output. False when no dump could be written.
bool CreateMiniDump(int signal, const void* address);
// The fault path: the report texts, the dump (when enabled), the exception
// line, then exit status 1.
[[noreturn]] void Runner_UnhandledExceptionFilter(int signal, const void* address);
// A run-time library error: "Error type %d at %s line %d in %s" on
// standard output, then exit status 1. The terminate handler calls it.
[[noreturn]] void Runner_RuntimeErrorHook(int kind, const char* file, int line, const char* message);
