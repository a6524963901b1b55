// The two input recorders: the raw frame file and the compressed buffer
// recording that also carries the random generator.
#include "input/input_recorder.h"

#include <stdlib.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/events/async_queue.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "ds/language/random.h"
#include "gamepad_env.h"
#include "input/input_builtins.h"
#include "input/io_state.h"
#include "input_env.h"
#include "io/buffers/buffer_table.h"
#include "io/files/save_area.h"
#include "world/events/event_dispatch.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

int32_t Le32(const Bytes& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return static_cast<int32_t>(v);
}

void PutLe32(Bytes& b, size_t at, int32_t v) {
  std::memcpy(b.data() + at, &v, 4);
}

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kk_rec_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = std::string(pattern) + "/";
    LoadSaveRoots& roots = LoadSave_Roots();
    roots = LoadSaveRoots();
    roots.gameDirectory = roots.workingDirectory = roots.saveArea = dir_;
    Buffer_InitLocks();
    if (Code_Function_FindBuiltin("vrn_input_playback") < 0) Recorder_RegisterBuiltins();
    Recorder_ConfigureFile("", false, false);
    StartInput();
    Shown();
  }
  void TearDown() override {
    IO_Quit();
    Recorder_ConfigureFile("", false, false);
    Recorder_Reset();
    Run_AsyncEvents();
    DS_FreeAll();
    fs::remove_all(dir_);
    LoadSave_Roots() = LoadSaveRoots();
  }
  std::string Shown() { return console_.Take(); }
  static void Call(const char* name, RValue arg) {
    int32_t index = Code_Function_FindBuiltin(name);
    ASSERT_GE(index, 0);
    RValue result;
    g_BuiltinFunctions[index].function(result, nullptr, nullptr, 1, &arg);
  }
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(dir_ + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  Bytes Read(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static Bytes Deflate(const Bytes& raw) {
    uLongf length = compressBound(raw.size());
    Bytes out(length);
    EXPECT_EQ(compress(out.data(), &length, raw.data(), raw.size()), Z_OK);
    out.resize(length);
    return out;
  }
  static Bytes Inflate(const Bytes& packed, size_t size) {
    Bytes out(size + 1);
    uLongf length = out.size();
    EXPECT_EQ(uncompress(out.data(), &length, packed.data(), packed.size()), Z_OK);
    out.resize(length);
    return out;
  }
  // A blank frame state with the real mouse at x 555.
  static void Blank() {
    IOState& s = IO_State();
    VirtualKey* keys = s.virtualKeys;
    int32_t count = s.virtualKeyCount;
    s = IOState{};
    s.virtualKeys = keys;
    s.virtualKeyCount = count;
    s.mouseX = 555;
  }
  // The frame state a recorded frame i shows.
  static void Pose(int32_t i) {
    IOState& s = IO_State();
    s.deviceX[0] = 10 + i;
    s.deviceX[9] = 90 + i;
    s.lastButton[0] = i;
    s.buttonDown[IO_ButtonIndex(0, 1)] = i % 2;
    s.wheelDown[9] = 1;
    s.lastKey = 65 + i;
    s.keyPressed[66] = i == 1;
    s.forceKeyHeld = 1;
  }

  std::string dir_;
  ConsoleCapture console_{DebugConsole};
};

// Records three frames with each flag set, saves, checks the inflated
// layout, then replays: the generator and every recorded field come back,
// the unrecorded fields keep their real values, and the end of the data
// stops playback with its event.
TEST_F(Recorder, SavedRecordingReplaysFramesAndGenerator) {
  struct Case {
    int32_t flags;
    int32_t frameSize;
    bool allDevices, keyboard;
  };
  for (Case c : {Case{1, 84, false, false}, Case{2, 840, true, false}, Case{4, 3092, false, true},
                 Case{7, 3932, true, true}}) {
    SCOPED_TRACE(c.flags);
    Random_SetSeed(1234);
    Random_Next32();
    RandomState start;
    Random_SaveState(&start);
    Call("vrn_record_input_playback", RValue(static_cast<double>(c.flags)));
    std::vector<uint32_t> draws;
    for (int i = 0; i < 4; ++i) draws.push_back(Random_Next32());
    for (int32_t i = 0; i < 3; ++i) {
      Pose(i);
      Recorder_Frame();
    }
    Call("vrn_save_input_playback", RValue("take.rec"));
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(Recorder_IsRecording());

    Bytes raw = Inflate(Read("take.rec"), 90 + 3 * c.frameSize);
    ASSERT_EQ(raw.size(), 90u + 3u * c.frameSize);
    EXPECT_EQ(Le32(raw, 0), 20817);
    EXPECT_EQ(static_cast<uint32_t>(Le32(raw, 4)), 1234u);
    EXPECT_EQ(static_cast<uint32_t>(Le32(raw, 8)), start.index);
    EXPECT_EQ(static_cast<uint32_t>(Le32(raw, 12 + 4 * 15)), start.words[15]);
    EXPECT_EQ(Le32(raw, 80), 3);
    EXPECT_EQ(Le32(raw, 84), c.flags);
    EXPECT_EQ(raw[88], 4);
    EXPECT_EQ(raw[89], 0);
    EXPECT_EQ(Le32(raw, 90), c.keyboard && !c.allDevices ? 65 : 10);  // first field of frame 0

    ResetInput();
    Shown();
    Random_SetSeed(99);
    IO_State().mouseX = 555;
    Call("vrn_input_playback", RValue("take.rec"));
    EXPECT_EQ(Shown(), "Found input playback of 3 frames \n");
    ASSERT_TRUE(Recorder_IsPlaying());
    std::vector<uint32_t> replayed;
    for (int i = 0; i < 4; ++i) replayed.push_back(Random_Next32());
    EXPECT_EQ(replayed, draws);
    for (int32_t i = 0; i < 3; ++i) {
      Blank();
      Recorder_Frame();
      const IOState& s = IO_State();
      EXPECT_EQ(s.mouseX, 555);
      EXPECT_EQ(s.deviceX[0], c.flags & 3 ? 10 + i : 0);
      EXPECT_EQ(s.lastButton[0], c.flags & 3 ? i : 0);
      EXPECT_EQ(s.buttonDown[IO_ButtonIndex(0, 1)], c.flags & 3 ? i % 2 : 0);
      EXPECT_EQ(s.deviceX[9], c.allDevices ? 90 + i : 0);
      EXPECT_EQ(s.wheelDown[9], c.allDevices ? 1 : 0);
      EXPECT_EQ(s.lastKey, c.keyboard ? 65 + i : 0);
      EXPECT_EQ(s.keyPressed[66], c.keyboard && i == 1);
      EXPECT_EQ(s.forceKeyHeld, c.keyboard ? 1 : 0);
    }
    EXPECT_EQ(Shown(), "");
    int32_t before = Async_PendingRequestCount();
    Recorder_Frame();
    EXPECT_FALSE(Recorder_IsPlaying());
    EXPECT_EQ(Shown(), "Ending playback as we have reached the end of the buffer " +
                           std::to_string(raw.size()) + "\n");
    EXPECT_EQ(Async_PendingRequestCount(), before + 1);
    int32_t maps = 0, highest = -1;
    maps = DsMap_CountInUse(&highest, nullptr);
    ASSERT_EQ(maps, 1);
    RValue key("type");
    DsMapEntry* type = DsMap_Get(highest)->Find(&key);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(std::string(type->value.Text()), "ReplayPlaybackStopped");
    Run_AsyncEvents();
    EXPECT_EQ(DsMap_CountInUse(nullptr, nullptr), 0);
    Recorder_Reset();
  }
}

// Damaged or missing recordings are refused with their line, once, and
// neither playback nor the generator changes.
TEST_F(Recorder, DamagedRecordingsAreRefusedAndStartNoPlayback) {
  Bytes good(90 + 84, 0);
  PutLe32(good, 0, 20817);
  PutLe32(good, 84, 1);
  good[88] = 4;
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return Deflate(b);
  };
  struct Case {
    const char* what;
    Bytes file;  // empty: no file
    std::string line;
  } cases[] = {
      {"missing", {}, "Unable to load file unable to playback input bad.rec\n"},
      {"not zlib", {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'}, "Unable to decompress input playback bad.rec\n"},
      {"short header", with([](Bytes& b) { b.resize(60); }),
       "Input playback of 60 bytes is shorter than its header\n"},
      {"magic", with([](Bytes& b) { PutLe32(b, 0, 20818); }),
       "Version mismatch in input playback 20818 to 20817 \n"},
      {"flags", with([](Bytes& b) { PutLe32(b, 84, 9); }), "Input playback has unknown flags 9\n"},
      {"text", with([](Bytes& b) { std::fill(b.begin() + 88, b.end(), 'x'); }),
       "Input playback text has no end\n"},
      {"cut frame", with([](Bytes& b) { b.pop_back(); }), "Input playback ends inside a frame\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ + "bad.rec");
    if (!c.file.empty()) Write("bad.rec", c.file);
    Random_SetSeed(7);
    Call("vrn_input_playback", RValue("bad.rec"));
    std::string shown = Shown();
    // The inflater's own diagnosis may come first.
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), c.line.size())), c.line);
    EXPECT_FALSE(Recorder_IsPlaying());
    EXPECT_EQ(Random_GetSeed(), 7u);
    Recorder_Frame();
    EXPECT_EQ(Shown(), "");
  }
  // The sound file loads.
  Write("bad.rec", Deflate(good));
  Call("vrn_input_playback", RValue("bad.rec"));
  EXPECT_EQ(Shown(), "Found input playback of 0 frames \n");
  EXPECT_TRUE(Recorder_IsPlaying());
}

// Recording and playback exclude each other; every refusal leaves the
// recorder as it was.
TEST_F(Recorder, RefusalsPrintTheirLines) {
  InputRecorder::RecordFrame();
  InputRecorder::Save("none.rec");
  EXPECT_EQ(Shown(),
            "Not recording, can't record frame\nUnable to find RecordBuffer, can't save recording\n");
  InputRecorder::StartRecording(1);
  InputRecorder::StartRecording(1);
  InputRecorder::StartPlayback();
  InputRecorder::PlaybackFrame();
  EXPECT_EQ(Shown(),
            "Input already recording, can't record\nInput already recording, can't playback\n"
            "Recording, can't playback frame\n");
  EXPECT_TRUE(Recorder_IsRecording());
  EXPECT_FALSE(Recorder_IsPlaying());
  InputRecorder::Save("one.rec");
  EXPECT_EQ(Shown(), "");
  InputRecorder::Load("one.rec");
  Shown();
  InputRecorder::StartPlayback();
  InputRecorder::StartPlayback();
  InputRecorder::StartRecording(1);
  EXPECT_EQ(Shown(), "Input already playing back\nInput already playing back, can't record\n");
}

// The raw frame file: records written at the end of each frame, read back
// in place of the real input; a short tail is never applied.
TEST_F(Recorder, FileRecordsFramesAndPlaysThemBackInsteadOfRealInput) {
  std::string path = dir_ + "frames.raw";
  Recorder_ConfigureFile(path.c_str(), true, false);
  Recorder_OpenFile();
  for (int32_t i = 0; i < 2; ++i) {
    IO_OnMouseMove(100 + i, 50);
    IO_OnChar('a' + i);
    IO_OnKeyDown(70 + i, 0, false);
    IO_Update(nullptr);
  }
  Recorder_ConfigureFile("", false, false);
  Bytes raw = Read("frames.raw");
  ASSERT_EQ(raw.size(), 2u * kFileRecordSize);
  const size_t second = kFileRecordSize;
  EXPECT_EQ(Le32(raw, second), 'b');      // lastChar
  EXPECT_EQ(Le32(raw, second + 4), 'a');  // keyboardString
  EXPECT_EQ(Le32(raw, second + 8), 'b');
  EXPECT_EQ(Le32(raw, second + 4104), 71);                  // lastKey
  EXPECT_EQ(Le32(raw, second + 4108), 71);                  // currentKey
  EXPECT_EQ(raw[second + 4112 + 71], 1);                    // keyDown
  EXPECT_EQ(raw[second + 4112 + 512 + 71], 1);              // keyPressed
  EXPECT_EQ(Le32(raw, second + kFileRecordSize - 8), 101);  // mouseX
  EXPECT_EQ(Le32(raw, second + kFileRecordSize - 4), 50);   // mouseY

  // A tail shorter than one record follows the two frames. Asking for
  // recording too changes nothing: playback wins and the file is only read.
  raw.resize(raw.size() + 100, 0xEE);
  Write("frames.raw", raw);
  ResetInput();
  Recorder_ConfigureFile(path.c_str(), true, true);
  Recorder_OpenFile();
  for (int32_t i = 0; i < 2; ++i) {
    IO_OnKeyDown(90, 0, false);
    IO_Update(nullptr);
    EXPECT_EQ(IO_GetKeyboardString(), std::string(i ? "ab" : "a"));
    EXPECT_EQ(IO_State().deviceX[0], 100 + i);
    EXPECT_TRUE(IO_KeyCheck(70 + i));
    EXPECT_FALSE(IO_KeyCheck(90));
  }
  IO_Update(nullptr);  // the short tail: nothing applied, real input still off
  EXPECT_EQ(IO_GetKeyboardString(), std::string("ab"));
  EXPECT_FALSE(IO_KeyCheck(90));
  EXPECT_EQ(Read("frames.raw").size(), raw.size());
}

}  // namespace
