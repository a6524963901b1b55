#pragma once
// The two input recorders.
//
// The file recorder (-record / -playback on the command line) writes or
// reads a raw image of the frame state every frame, with no header.
//
// The buffer recorder (the vrn_ builtins) writes chosen parts of the frame
// state into a grow buffer after a header holding the random generator's
// whole state, saves it zlib-compressed, and on load restores the generator
// so that a replay draws the same numbers. Layout (little-endian int32s
// unless said): magic 20817, seed, index and 16 words (uint32), a reserved
// 0, the frame count, the flags, a NUL-ended text (the one character 4 when
// there is none); then one record per frame: a device block (84 bytes) for
// device 0 (flags bit 0) or devices 0..9 (bit 1), then the keyboard block
// (3,092 bytes, bit 2).
//
// Both run inside IO_Update. Main thread only.
#include <cstdint>

struct IOState;

// ---- File recorder ----
constexpr int32_t kFileRecordSize = 5146;
// Takes the command line's choice before IO_Init; playback wins when both
// are set. IO_Init opens the file (Recorder_OpenFile).
void Recorder_ConfigureFile(const char* name, bool record, bool playback);
void Recorder_OpenFile();
void Recorder_CloseFile();
// Playback: reads the next whole record into the frame state and returns
// true (also once the file has ended or could not be opened: real input
// stays off for the whole run).
bool Recorder_FilePlaybackFrame();
// Whether the command line asked for playback from a file: real input is
// off for the whole run, the window's focus included.
bool Recorder_FilePlaying();
// Recording: writes the frame state as one record and flushes.
void Recorder_FileRecordFrame();
// The record of the current frame state, and back (tests and the two frame
// entries above).
void Recorder_PackFileRecord(uint8_t* out);
// The record of a frame state of the caller's own: a recording made apart
// from the running frame (several at once, on several threads) packs its
// frames this way, never through the process's one frame state.
void Recorder_PackFileRecord(const IOState& state, uint8_t* out);
void Recorder_UnpackFileRecord(const uint8_t* in);

// ---- Buffer recorder ----
constexpr int32_t kRecorderMagic = 20817;
constexpr int32_t kRecorderFrameCountOffset = 80;
constexpr int32_t kRecorderDeviceBlock = 84;
constexpr int32_t kRecorderKeyboardBlock = 3092;
constexpr int32_t kRecorderKnownFlags = 7;

// Bytes of one frame record for the flags.
int32_t Recorder_FrameSize(int32_t flags);
namespace InputRecorder {
void StartRecording(int32_t flags);
void RecordFrame();
void Save(const char* name);
// Loads a recording; false (with its console line, nothing changed) when it
// cannot be read or is damaged.
bool Load(const char* name);
}  // namespace InputRecorder
// The same for inflated bytes (a memory-manager block the recorder takes).
bool Recorder_LoadData(uint8_t* data, int32_t size);
// Checks inflated recording bytes before any of them is used: header,
// magic, known flags, a text with its NUL and whole frames. False with the
// console line's text in message.
bool Recorder_CheckData(const uint8_t* data, int32_t size, char* message, int32_t messageSize);
namespace InputRecorder {
void StartPlayback();
void PlaybackFrame();
}  // namespace InputRecorder
// The per-frame step of IO_Update: record, else play back.
void Recorder_Frame();
bool Recorder_IsRecording();
bool Recorder_IsPlaying();
int32_t Recorder_FrameCount();
// Back to the start-up state, freeing its buffers (shutdown, tests).
void Recorder_Reset();

// vrn_record_input_playback, vrn_save_input_playback, vrn_input_playback.
void Recorder_RegisterBuiltins();
