#pragma once
// Optional trace of memory events: records appended to a file, each the four
// bytes "EVNT", the text length (32-bit little-endian) and the text without
// its terminator. The runner installs no writer by default, so
// MemoryManager_LogEvent costs nothing at run time.
#include <cstddef>
#include <cstdint>

class MemoryTraceFile {
 public:
  // A capacity of 0 or less writes straight through: every write opens the
  // file for appending, writes and closes it.
  MemoryTraceFile(const char* fileName, int64_t capacity);
  ~MemoryTraceFile();
  MemoryTraceFile(const MemoryTraceFile&) = delete;
  MemoryTraceFile& operator=(const MemoryTraceFile&) = delete;

  void Write(const void* data, size_t length);
  void Flush();

 private:
  void AppendToFile(const void* data, size_t length);

  char* buffer_ = nullptr;
  int64_t used_ = 0;
  char* fileName_ = nullptr;
  int64_t capacity_ = 0;
};

// Installs the writer (null removes it); it has no lock of its own.
void MemoryManager_SetTraceWriter(MemoryTraceFile* writer);
