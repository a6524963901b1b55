#include "core/memory/memory_trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/memory/memory_manager.h"
#include "platform/paths.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Record(const std::string& text) {
  std::string r = "EVNT";
  for (int i = 0; i < 4; ++i) r += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
  return r + text;
}

TEST(MemoryTrace, RecordsGoToTheFileWhenAWriterIsInstalled) {
  MemoryManager_LogEvent("nobody listens %d", 1);  // no writer: nothing happens
  for (int64_t capacity : {0, 64}) {
    // One name per process: other test processes may run this test at the same time.
    std::string path = platform::Platform_GetTempDirectory() + "kk_memory_trace_" + std::to_string(getpid()) +
                       "_" + std::to_string(capacity) + ".bin";
    std::filesystem::remove(path);
    {
      MemoryTraceFile writer(path.c_str(), capacity);
      MemoryManager_SetTraceWriter(&writer);
      MemoryManager_LogEvent("room %s", "rm_facility");
      MemoryManager_LogEvent("%s", std::string(600, 'z').c_str());  // cut at 511 characters
      MemoryManager_SetTraceWriter(nullptr);
    }  // a buffered writer flushes as it goes
    EXPECT_EQ(ReadAll(path), Record("room rm_facility") + Record(std::string(511, 'z'))) << capacity;
    std::filesystem::remove(path);
  }
}

}  // namespace
