// Any bytes as a saved input recording: inflated, checked and, when
// accepted, played back to its end. Damaged data is refused, accepted data
// never reads past the end of the buffer.
#include <cstdint>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "input/input_recorder.h"
#include "io/buffers/buffer_files.h"
#include "io/buffers/buffer_table.h"
#include "world/events/event_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  static bool started = [] {
    Buffer_InitLocks();
    return true;
  }();
  (void)started;
  DebugConsole = &quiet;
  BufferIO_DecompressLimit() = 1 << 22;
  if (size > (1u << 20)) return 0;
  Buffer_Standard packed(static_cast<int32_t>(size), buffer_grow, 1);
  packed.WriteArray(BUFFER_U8, data, static_cast<int32_t>(size));
  int32_t length = 0;
  uint8_t* inflated = IBuffer_Decompress(&packed, &length);
  if (inflated && Recorder_LoadData(inflated, length)) {
    InputRecorder::StartPlayback();
    // Each frame reads at least 84 bytes, so the data bounds the frames.
    for (int32_t frame = 0; Recorder_IsPlaying(); ++frame) {
      if (frame > length) __builtin_trap();
      Recorder_Frame();
    }
  }
  Recorder_Reset();
  Run_AsyncEvents();
  DS_FreeAll();
  return 0;
}
