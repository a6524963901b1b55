// The buffer recorder behind the vrn_ builtins: records chosen parts of the
// frame state with the random generator's state, and replays them.
#include "input/input_recorder.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/events/async_queue.h"
#include "core/memory/memory_manager.h"
#include "ds/collections/ds_map.h"
#include "ds/language/random.h"
#include "input/io_state.h"
#include "io/buffers/buffer_files.h"
#include "io/buffers/buffer_table.h"
#include "io/buffers/load_save.h"

namespace {

constexpr int32_t kFixedHeaderSize = 88;  // everything before the text
constexpr int32_t kEndMargin = 16;
constexpr int32_t kPlaybackStoppedEvent = 75;
constexpr int32_t kDeviceFlag = 1, kAllDevicesFlag = 2, kKeyboardFlag = 4;

struct InputRecorderState {
  char* text = nullptr;
  int32_t reserved = 0;
  int32_t recordBuffer = -1;
  int32_t playBuffer = -1;
  int32_t frameCount = 0;
  int32_t headerEnd = 0;
  int32_t playSize = 0;
  int32_t flags = 0;
  bool playing = false;
  bool recording = false;
};
InputRecorderState g_recorder;

int32_t DevicesOf(int32_t flags) {
  if (flags & kAllDevicesFlag) return IO_DEVICE_COUNT;
  return (flags & kDeviceFlag) ? 1 : 0;
}

int32_t ReadLE32(const uint8_t* p) {
  uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}

// Walks one frame record for the flags: Int visits an int32 field, Flag a
// byte flag, in the record's order.
template <typename Int, typename Flag>
void ForEachFrameValue(int32_t flags, Int onInt, Flag onFlag) {
  IOState& s = IO_State();
  for (int32_t d = 0; d < DevicesOf(flags); ++d) {
    onInt(s.deviceX[d]);
    onInt(s.deviceY[d]);
    onInt(s.lastButton[d]);
    onInt(s.currentButton[d]);
    for (int32_t button = 1; button <= IO_BUTTON_COUNT; ++button) {
      int32_t i = IO_ButtonIndex(d, button);
      onFlag(s.buttonDown[i]);
      onFlag(s.buttonReleased[i]);
      onFlag(s.buttonPressed[i]);
    }
    onFlag(s.wheelUp[d]);
    onFlag(s.wheelDown[d]);
  }
  if (!(flags & kKeyboardFlag)) return;
  onInt(s.lastKey);
  onInt(s.currentKey);
  for (int32_t code = 0; code < IO_KEY_COUNT; ++code) {
    onFlag(s.keyDown[code]);
    onFlag(s.keyReleased[code]);
    onFlag(s.keyPressed[code]);
  }
  onFlag(s.forceKeyPress);
  onFlag(s.forceKeyRelease);
  onFlag(s.forceKeyHeld);
}

// The file's bytes, inflated; null (with its console line) when unreadable.
uint8_t* ReadInflated(const char* name, int32_t* size) {
  int32_t fileSize = 0;
  uint8_t* file = LoadSave_ReadBundleFile(name, &fileSize);
  if (!file) file = LoadSave_ReadSaveFile(name, &fileSize);
  if (!file) {
    DebugConsole->Output("Unable to load file unable to playback input %s\n", name);
    return nullptr;
  }
  Buffer_Standard packed(file, fileSize, buffer_fixed, 1, false);
  packed.usedSize = fileSize;
  uint8_t* inflated = IBuffer_Decompress(&packed, size);
  MemoryManager_Free(file);
  if (!inflated) DebugConsole->Output("Unable to decompress input playback %s\n", name);
  return inflated;
}

void EndPlayback() {
  DebugConsole->Output("Ending playback as we have reached the end of the buffer %d\n", g_recorder.playSize);
  g_recorder.playing = false;
  int32_t map = DsMap_CreateWithValues(1, "type", 0.0, "ReplayPlaybackStopped");
  Async_QueueEvent(map, kPlaybackStoppedEvent);
}

}  // namespace

int32_t Recorder_FrameSize(int32_t flags) {
  return DevicesOf(flags) * kRecorderDeviceBlock + ((flags & kKeyboardFlag) ? kRecorderKeyboardBlock : 0);
}

void InputRecorder::StartRecording(int32_t flags) {
  InputRecorderState& r = g_recorder;
  if (r.playing) return DebugConsole->Output("Input already playing back, can't record\n");
  if (r.recording) return DebugConsole->Output("Input already recording, can't record\n");
  if (r.recordBuffer != -1) return DebugConsole->Output("Record buffer already set, can't record\n");
  r.recordBuffer = Buffer_Create(1024, buffer_grow, 1);
  IBuffer* b = Buffer_Get(r.recordBuffer);
  if (!b) {
    r.recordBuffer = -1;
    return;
  }
  r.recording = true;
  r.flags = flags;
  r.frameCount = 0;
  RandomState random;
  Random_SaveState(&random);
  Buffer_PutS32(b, kRecorderMagic);
  Buffer_PutU32(b, random.seed);
  Buffer_PutU32(b, random.index);
  for (uint32_t word : random.words) Buffer_PutU32(b, word);
  Buffer_PutS32(b, r.reserved);
  r.headerEnd = b->position;
  Buffer_PutS32(b, 0);
  Buffer_PutS32(b, flags);
  b->WriteString(r.text);
}

void InputRecorder::RecordFrame() {
  InputRecorderState& r = g_recorder;
  if (!r.recording) return DebugConsole->Output("Not recording, can't record frame\n");
  IBuffer* b = Buffer_Get(r.recordBuffer);
  if (!b) return DebugConsole->Output("Unable to find RecordBuffer, can't record frame\n");
  ++r.frameCount;
  ForEachFrameValue(
      r.flags, [b](int32_t& v) { Buffer_PutS32(b, v); }, [b](uint8_t& v) { Buffer_PutS32(b, v); });
}

void InputRecorder::Save(const char* name) {
  InputRecorderState& r = g_recorder;
  r.recording = false;
  IBuffer* b = Buffer_Get(r.recordBuffer);
  if (!b) return DebugConsole->Output("Unable to find RecordBuffer, can't save recording\n");
  b->Seek(0, r.headerEnd);
  Buffer_PutS32(b, r.frameCount);
  int32_t end = b->Seek(2, 0);
  int32_t length = 0;
  uint8_t* packed = IBuffer_Compress(b, 0, end, &length);
  if (!packed || length == 0) {
    MemoryManager_Free(packed);
    return DebugConsole->Output("Unable to Compress buffer\n");
  }
  bool written = LoadSave_WriteFile(name, packed, length);
  MemoryManager_Free(packed);
  // A recording that could not be written stays, so a later save can still
  // keep it.
  if (!written) return DebugConsole->Output("Unable to write input playback %s\n", name);
  Buffer_Delete(r.recordBuffer);
  r.recordBuffer = -1;
}

bool Recorder_CheckData(const uint8_t* data, int32_t size, char* message, int32_t messageSize) {
  if (size < kFixedHeaderSize) {
    std::snprintf(message, messageSize, "Input playback of %d bytes is shorter than its header\n", size);
    return false;
  }
  int32_t magic = ReadLE32(data);
  if (magic != kRecorderMagic) {
    std::snprintf(message, messageSize, "Version mismatch in input playback %d to %d \n", magic,
                  kRecorderMagic);
    return false;
  }
  int32_t flags = ReadLE32(data + 84);
  if (flags & ~kRecorderKnownFlags) {
    std::snprintf(message, messageSize, "Input playback has unknown flags %d\n", flags);
    return false;
  }
  const void* nul = std::memchr(data + kFixedHeaderSize, 0, size - kFixedHeaderSize);
  if (!nul) {
    std::snprintf(message, messageSize, "Input playback text has no end\n");
    return false;
  }
  int32_t frames = size - static_cast<int32_t>(static_cast<const uint8_t*>(nul) - data) - 1;
  int32_t frameSize = Recorder_FrameSize(flags);
  if (frameSize ? frames % frameSize : frames) {
    std::snprintf(message, messageSize, "Input playback ends inside a frame\n");
    return false;
  }
  return true;
}

bool InputRecorder::Load(const char* name) {
  int32_t size = 0;
  uint8_t* data = ReadInflated(name, &size);
  return data && Recorder_LoadData(data, size);
}

bool Recorder_LoadData(uint8_t* data, int32_t size) {
  InputRecorderState& r = g_recorder;
  char message[128];
  if (!Recorder_CheckData(data, size, message, sizeof message)) {
    MemoryManager_Free(data);
    DebugConsole->Output("%s", message);
    return false;
  }
  int32_t index = Buffer_CreateFromMemory(data, size, true, buffer_fixed, 1);
  IBuffer* b = Buffer_Get(index);
  if (!b) return false;
  if (r.playBuffer != -1) Buffer_Delete(r.playBuffer);
  r.playBuffer = index;
  Buffer_GetS32(b);  // the magic, checked above
  RandomState random;
  random.seed = static_cast<uint32_t>(Buffer_GetS32(b));
  random.index = static_cast<uint32_t>(Buffer_GetS32(b));
  for (uint32_t& word : random.words) word = static_cast<uint32_t>(Buffer_GetS32(b));
  Random_RestoreState(&random);
  Buffer_GetS32(b);  // reserved
  r.frameCount = Buffer_GetS32(b);
  r.flags = Buffer_GetS32(b);
  MemoryManager_Free(r.text);
  r.text = b->ReadString();
  r.playSize = size;
  DebugConsole->Output("Found input playback of %d frames \n", r.frameCount);
  return true;
}

void InputRecorder::StartPlayback() {
  InputRecorderState& r = g_recorder;
  if (r.playing) return DebugConsole->Output("Input already playing back\n");
  if (r.recording) return DebugConsole->Output("Input already recording, can't playback\n");
  r.playing = true;
}

void InputRecorder::PlaybackFrame() {
  InputRecorderState& r = g_recorder;
  if (r.recording) return DebugConsole->Output("Recording, can't playback frame\n");
  IBuffer* b = Buffer_Get(r.playBuffer);
  if (!b) return DebugConsole->Output("Unable to find PlayBuffer, can't playback frame\n");
  if (b->position >= r.playSize - kEndMargin) return EndPlayback();
  ForEachFrameValue(
      r.flags, [b](int32_t& v) { v = Buffer_GetS32(b); }, [b](uint8_t& v) { v = Buffer_GetS32(b) > 0; });
}

void Recorder_Frame() {
  if (g_recorder.recording)
    InputRecorder::RecordFrame();
  else if (g_recorder.playing)
    InputRecorder::PlaybackFrame();
}

bool Recorder_IsRecording() {
  return g_recorder.recording;
}

bool Recorder_IsPlaying() {
  return g_recorder.playing;
}

int32_t Recorder_FrameCount() {
  return g_recorder.frameCount;
}

void Recorder_Reset() {
  InputRecorderState& r = g_recorder;
  if (r.recordBuffer != -1) Buffer_Delete(r.recordBuffer);
  if (r.playBuffer != -1) Buffer_Delete(r.playBuffer);
  MemoryManager_Free(r.text);
  r = InputRecorderState();
}

namespace {

void F_RecordInputPlayback(RValue&, CInstance*, CInstance*, int, RValue* args) {
  InputRecorder::StartRecording(Arg_GetInt32(args, 0));
}

void F_SaveInputPlayback(RValue&, CInstance*, CInstance*, int, RValue* args) {
  InputRecorder::Save(Arg_GetString(args, 0));
}

// Playback starts only from a recording that loaded.
void F_InputPlayback(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (InputRecorder::Load(Arg_GetString(args, 0))) InputRecorder::StartPlayback();
}

}  // namespace

void Recorder_RegisterBuiltins() {
  Code_Function_Add("vrn_record_input_playback", F_RecordInputPlayback, 1);
  Code_Function_Add("vrn_save_input_playback", F_SaveInputPlayback, 1);
  Code_Function_Add("vrn_input_playback", F_InputPlayback, 1);
}
