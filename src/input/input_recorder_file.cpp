// The file recorder: one raw record of the frame state per frame, written
// at the end of IO_Update or read in place of the real input.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors/console.h"
#include "input/input_recorder.h"
#include "input/io_state.h"
#include "io/buffers/load_save.h"

namespace {

struct FileRecorder {
  std::string name;
  bool recording = false;
  bool playing = false;
  FILE* file = nullptr;
};
FileRecorder g_file;

// Walks the record's fields in their order; Move copies between the record
// and one field (in either direction).
template <typename State, typename Move>
void ForEachField(State& s, Move move) {
  move(&s.lastChar, 4);
  move(s.keyboardString, sizeof s.keyboardString);
  move(&s.lastKey, 4);
  move(&s.currentKey, 4);
  move(s.keyDown, IO_KEY_COUNT);
  move(s.keyReleased, IO_KEY_COUNT);
  move(s.keyPressed, IO_KEY_COUNT);
  move(s.lastButton, sizeof s.lastButton);
  move(s.currentButton, sizeof s.currentButton);
  move(s.buttonDown, sizeof s.buttonDown);
  move(s.buttonReleased, sizeof s.buttonReleased);
  move(s.buttonPressed, sizeof s.buttonPressed);
  move(s.wheelUp, IO_DEVICE_COUNT);
  move(s.wheelDown, IO_DEVICE_COUNT);
  move(&s.cursorScreenX, 4);
  move(&s.cursorScreenY, 4);
  move(&s.mouseX, 4);
  move(&s.mouseY, 4);
}

}  // namespace

void Recorder_PackFileRecord(uint8_t* out) {
  Recorder_PackFileRecord(IO_State(), out);
}

void Recorder_PackFileRecord(const IOState& state, uint8_t* out) {
  ForEachField(state, [&out](const void* field, size_t n) {
    std::memcpy(out, field, n);
    out += n;
  });
}

void Recorder_UnpackFileRecord(const uint8_t* in) {
  IOState& s = IO_State();
  ForEachField(s, [&in](void* field, size_t n) {
    std::memcpy(field, in, n);
    in += n;
  });
  // A record from outside: the string ends inside its array whatever the
  // file says, and device 0 is the mouse, as in a live frame.
  s.keyboardString[IO_STRING_CAPACITY] = 0;
  int32_t length = 0;
  while (s.keyboardString[length]) ++length;
  s.keyboardStringLength = length;
  s.deviceX[0] = s.mouseX;
  s.deviceY[0] = s.mouseY;
}

void Recorder_ConfigureFile(const char* name, bool record, bool playback) {
  Recorder_CloseFile();
  g_file.name = name ? name : "";
  g_file.playing = playback;
  g_file.recording = record && !playback;
}

void Recorder_OpenFile() {
  if (g_file.file || (!g_file.playing && !g_file.recording)) return;
  g_file.file = LoadSave_fopenUTF8(g_file.name.c_str(), g_file.playing ? "rb" : "wb");
  if (!g_file.file)
    DebugConsole->Output("Unable to open input %s file %s\n", g_file.playing ? "playback" : "recording",
                         g_file.name.c_str());
}

void Recorder_CloseFile() {
  if (g_file.file) std::fclose(g_file.file);
  g_file.file = nullptr;
}

bool Recorder_FilePlaybackFrame() {
  if (!g_file.playing) return false;
  if (g_file.file) {
    uint8_t record[kFileRecordSize];
    // A short last record is the end of the file: none of it is applied.
    if (std::fread(record, 1, sizeof record, g_file.file) == sizeof record)
      Recorder_UnpackFileRecord(record);
    else
      Recorder_CloseFile();
  }
  return true;
}

bool Recorder_FilePlaying() {
  return g_file.playing;
}

void Recorder_FileRecordFrame() {
  if (!g_file.recording || !g_file.file) return;
  uint8_t record[kFileRecordSize];
  Recorder_PackFileRecord(record);
  std::fwrite(record, 1, sizeof record, g_file.file);
  std::fflush(g_file.file);
}
