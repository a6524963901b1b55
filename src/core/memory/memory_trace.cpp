#include "core/memory/memory_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory/memory_manager.h"

MemoryTraceFile::MemoryTraceFile(const char* fileName, int64_t capacity) : capacity_(capacity) {
  fileName_ = MemoryManager_StrDup(fileName);
  if (capacity_ > 0) buffer_ = static_cast<char*>(KK_MALLOC(static_cast<size_t>(capacity_)));
  if (buffer_ == nullptr) capacity_ = 0;
}

MemoryTraceFile::~MemoryTraceFile() {
  Flush();
  KK_FREE(buffer_);
  KK_FREE(fileName_);
}

void MemoryTraceFile::AppendToFile(const void* data, size_t length) {
  if (fileName_ == nullptr || length == 0) return;
  std::FILE* file = std::fopen(fileName_, "ab");
  if (file == nullptr) return;
  std::fwrite(data, 1, length, file);
  std::fclose(file);
}

void MemoryTraceFile::Flush() {
  AppendToFile(buffer_, static_cast<size_t>(used_));
  used_ = 0;
}

void MemoryTraceFile::Write(const void* data, size_t length) {
  if (capacity_ <= 0) {
    AppendToFile(data, length);
    return;
  }
  if (used_ + static_cast<int64_t>(length) >= capacity_) Flush();
  // A single write larger than the whole buffer goes straight to the file.
  if (static_cast<int64_t>(length) >= capacity_) {
    AppendToFile(data, length);
    return;
  }
  std::memcpy(buffer_ + used_, data, length);
  used_ += static_cast<int64_t>(length);
}

namespace {
MemoryTraceFile* g_traceWriter = nullptr;
}

void MemoryManager_SetTraceWriter(MemoryTraceFile* writer) {
  g_traceWriter = writer;
}

void MemoryManager_LogEvent(const char* format, ...) {
  if (g_traceWriter == nullptr) return;
  char text[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  uint32_t length = n < static_cast<int>(sizeof text) ? static_cast<uint32_t>(n) : sizeof text - 1;
  unsigned char record[8 + sizeof text] = {'E', 'V', 'N', 'T'};
  for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<unsigned char>(length >> (8 * i));
  std::memcpy(record + 8, text, length);
  g_traceWriter->Write(record, 8 + length);
}
