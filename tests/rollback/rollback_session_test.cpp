// The session library on its own, with a listener that keeps a counter as
// its whole game state: the checksum, the single-player and sync-test
// backends, a session without a backend, bounded event fields and the log.
#include "rollback/session/rollback_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rollback/session/game_input.h"
#include "rollback/session/session_listener.h"
#include "rollback/session/session_log.h"
#include "rollback/session/sync.h"
#include "rollback/session/sync_test_backend.h"

namespace {

// The game is one counter that each simulated frame adds the input to,
// plus an optional leak that the saved state does not carry.
class CounterListener : public SessionListener {
 public:
  RollbackSession* session = nullptr;
  int32_t counter = 0;
  int32_t leak = 0;  // changes every simulation, never saved
  bool readsLeak = false;
  std::vector<SessionEvent> events;
  std::vector<std::string> logged;
  int32_t diffs = 0, advances = 0;
  uint8_t inputs[8] = {};

  bool SaveGameState(uint8_t** data, int32_t* length, int32_t** instances,
                     int32_t* instancesLength) override {
    *data = static_cast<uint8_t*>(AllocateBuffer(4));
    std::memcpy(*data, &counter, 4);
    *length = 4;
    *instances = nullptr;
    *instancesLength = 0;
    return true;
  }
  bool LoadGameState(const uint8_t* data, int32_t length, const int32_t*, int32_t) override {
    if (length == 4) std::memcpy(&counter, data, 4);
    return true;
  }
  bool CompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
  bool DecompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
  bool LogGameState(const char* name, const uint8_t*, int32_t) override {
    logged.push_back(name);
    return false;
  }
  bool DiffStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override {
    ++diffs;
    return true;
  }
  void* AllocateBuffer(int32_t size) override { return std::malloc(static_cast<size_t>(size)); }
  void FreeBuffer(void* memory) override { std::free(memory); }
  // One simulated frame, as the engine's advance does it.
  bool AdvanceFrame() override {
    int32_t flags = 0;
    if (session->SynchronizeInput(inputs, sizeof inputs, &flags) != SESSION_OK) return false;
    ++advances;
    counter += inputs[0];
    if (readsLeak) counter += ++leak;
    session->AdvanceFrame();
    return true;
  }
  bool OnEvent(const SessionEvent& event) override {
    events.push_back(event);
    return true;
  }
};

TEST(RollbackChecksum, KnownBlobs) {
  EXPECT_EQ(Rollback_Checksum(nullptr, 0), 4294967295u);
  const uint8_t one[] = {1};
  // a = 65536 folds to 1; b = 131071 folds to 65536, whose shift leaves
  // nothing in 32 bits.
  EXPECT_EQ(Rollback_Checksum(one, 1), 1u);
  const uint8_t word[] = {0xFF, 0xFF};  // -1 as a signed word: a = 65534, b = 131069 -> 65534
  EXPECT_EQ(Rollback_Checksum(word, 2), (65534u << 16) | 65534u);
  std::vector<uint8_t> big(2000, 0x11);
  std::vector<uint8_t> changed = big;
  changed[1500] ^= 1;
  EXPECT_NE(Rollback_Checksum(big.data(), 2000), Rollback_Checksum(changed.data(), 2000));
}

TEST(RollbackSession, WithoutBackendEveryOperationSaysSo) {
  RollbackSession session;
  uint8_t bytes[2] = {};
  int32_t handle = 0, flags = 0;
  EXPECT_EQ(session.Poll(), SESSION_NO_BACKEND);
  EXPECT_EQ(session.AddPlayer({0, 1}, &handle), SESSION_NO_BACKEND);
  EXPECT_EQ(session.AddLocalInput(0, bytes, 2), SESSION_NO_BACKEND);
  EXPECT_EQ(session.SynchronizeInput(bytes, 2, &flags), SESSION_NO_BACKEND);
  EXPECT_EQ(session.AdvanceFrame(), SESSION_NO_BACKEND);
  EXPECT_EQ(session.MarkSyncFrame(0), SESSION_NO_BACKEND);
  EXPECT_EQ(session.StartGame(), SESSION_NO_BACKEND);
  EXPECT_EQ(session.SetLocalPrefs(bytes, 2), SESSION_NO_BACKEND);
  EXPECT_EQ(session.GetConfirmedFrame(), -1);
}

TEST(RollbackSession, SinglePlayerPassesTheInputThrough) {
  CounterListener listener;
  RollbackSession session;
  listener.session = &session;
  session.StartSinglePlayer(&listener, false, false);
  int32_t handle = -1;
  EXPECT_EQ(session.AddPlayer({0, 2}, &handle), SESSION_PLAYER_OUT_OF_RANGE);
  EXPECT_EQ(session.AddPlayer({0, 1}, &handle), SESSION_OK);
  EXPECT_EQ(handle, 0);
  const uint8_t a[] = {0x01, 0x10}, b[] = {0x02, 0x00};
  EXPECT_EQ(session.AddLocalInput(0, a, 2), SESSION_NOT_RUNNING);
  EXPECT_EQ(session.GetConfirmedFrame(), -1);
  session.Poll();
  session.Poll();
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].code, SESSION_RUNNING);
  EXPECT_EQ(session.AddLocalInput(0, a, 2), SESSION_OK);
  EXPECT_EQ(session.AddLocalInput(0, b, 2), SESSION_OK);
  uint8_t out[2] = {};
  int32_t flags = -1;
  session.SynchronizeInput(out, 2, &flags);
  EXPECT_EQ(out[0], 0x03);
  EXPECT_EQ(out[1], 0x10);
  EXPECT_EQ(flags, 0);
  session.AdvanceFrame();
  EXPECT_EQ(session.GetConfirmedFrame(), 0);
  session.SynchronizeInput(out, 2, &flags);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(session.SetFrameDelay(2), SESSION_NOT_SUPPORTED);
}

TEST(RollbackSession, ManualStartWithPrefsWaitsForBoth) {
  CounterListener listener;
  RollbackSession session;
  session.StartSinglePlayer(&listener, true, true);
  session.Poll();
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(session.StartGame(), SESSION_NOT_ALLOWED);
  std::vector<uint8_t> tooBig(801, 1);
  EXPECT_EQ(session.SetLocalPrefs(tooBig.data(), 801), SESSION_PREFS_TOO_LARGE);
  const uint8_t prefs[] = {7, 8, 9};
  EXPECT_EQ(session.SetLocalPrefs(prefs, 3), SESSION_OK);
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].code, SESSION_PREFS_SET);
  EXPECT_EQ(listener.events[0].Int(0), 0);
  EXPECT_EQ(listener.events[0].PrefsSize(), 3);
  EXPECT_EQ(listener.events[0].PrefsData()[2], 9);
  EXPECT_EQ(session.StartGame(), SESSION_OK);
  session.Poll();
  ASSERT_EQ(listener.events.size(), 2u);
  EXPECT_EQ(listener.events[1].code, SESSION_RUNNING);
  EXPECT_EQ(session.SetLocalPrefs(prefs, 3), SESSION_NOT_ALLOWED);  // running now
}

TEST(RollbackSession, ChatTextIsCutTo127Characters) {
  CounterListener listener;
  RollbackSession session;
  session.StartSyncTest(&listener, 2, 1, false, false);
  const std::string longText(300, 'x');
  session.SendChat(longText.c_str(), -1);
  ASSERT_EQ(listener.events.size(), 1u);
  const SessionEvent& e = listener.events[0];
  EXPECT_EQ(e.Int(1), -1);
  EXPECT_EQ(e.TextLength(12, kSessionChatBytes), 127);
}

// A peer's event record is read without running past it, whatever it says.
TEST(RollbackSessionEvent, FieldsStayInsideTheRecord) {
  SessionEvent e;
  std::memset(e.body, 'a', sizeof e.body);  // no NUL anywhere
  e.SetInt(1, 100000);
  EXPECT_EQ(e.PrefsSize(), kSessionPrefsBytes);
  e.SetInt(1, -5);
  EXPECT_EQ(e.PrefsSize(), 0);
  EXPECT_EQ(e.Int(1000), 0);
  EXPECT_EQ(e.Int(-1), 0);
  char text[2000];
  e.CopyText(5, 100000, text, sizeof text);
  EXPECT_EQ(std::strlen(text), static_cast<size_t>(SessionEvent::kBodyBytes - 1));
  e.CopyText(100000, 10, text, sizeof text);
  EXPECT_STREQ(text, "");
}

class SyncTest : public ::testing::Test {
 protected:
  void Start(int32_t players) {
    listener.session = &session;
    session.StartSyncTest(&listener, players, 1, false, false);
    session.SetRandomInput(false);
    for (int32_t i = 0; i < players; ++i) session.AddPlayer({i == 0 ? 0 : 1, i + 1}, nullptr);
    session.Poll();
  }
  // One engine frame: local input, then the advance.
  void Frame(uint8_t input) {
    ASSERT_EQ(session.AddLocalInput(0, &input, 1), SESSION_OK);
    listener.AdvanceFrame();
  }
  SyncTestBackend* Backend() { return static_cast<SyncTestBackend*>(session.backend); }
  CounterListener listener;
  RollbackSession session;
};

TEST_F(SyncTest, EveryFrameAfterTheFirstIsSimulatedTwiceAndAgrees) {
  Start(1);
  EXPECT_EQ(session.AddPlayer({0, 2}, nullptr), SESSION_PLAYER_OUT_OF_RANGE);
  for (uint8_t k = 1; k <= 5; ++k) Frame(k);
  EXPECT_EQ(listener.counter, 1 + 2 + 3 + 4 + 5);
  EXPECT_EQ(listener.advances, 5 + 4);
  EXPECT_EQ(Backend()->Desyncs(), 0);
  EXPECT_TRUE(listener.logged.empty());
  EXPECT_EQ(session.GetConfirmedFrame(), 4);
}

TEST_F(SyncTest, ASyncFrameAndTheNextAreNotSimulatedAgain) {
  Start(1);
  Frame(1);
  Frame(1);
  const int32_t before = listener.advances;
  session.MarkSyncFrame(1);
  Frame(1);
  Frame(1);
  EXPECT_EQ(listener.advances - before, 2);
  Frame(1);
  EXPECT_EQ(listener.advances - before, 4);
}

TEST_F(SyncTest, ADesyncIsReportedAndTheGameGoesOn) {
  Start(1);
  listener.readsLeak = true;
  testing::internal::CaptureStderr();
  Frame(0);
  Frame(0);
  Frame(0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Checksum for frame 2 does not match saved ("), std::string::npos) << err;
  EXPECT_EQ(Backend()->Desyncs(), 2);
  ASSERT_EQ(listener.logged.size(), 4u);
  EXPECT_EQ(listener.logged[0], "state-original.log");
  EXPECT_EQ(listener.logged[1], "state-rollback.log");
  EXPECT_EQ(listener.diffs, 2);
}

TEST_F(SyncTest, RandomInputChangesTheOtherPlayers) {
  Start(2);
  session.SetRandomInput(true);
  std::srand(7);
  std::vector<uint8_t> seen;
  for (int k = 0; k < 6; ++k) {
    Frame(0);
    seen.push_back(listener.inputs[1]);
  }
  EXPECT_EQ(listener.inputs[0], 0);
  bool changed = false;
  for (size_t k = 1; k < seen.size(); ++k) changed = changed || seen[k] != seen[0];
  EXPECT_TRUE(changed);
}

TEST_F(SyncTest, PlayerPrefsOnlyBeforeRunning) {
  listener.session = &session;
  session.StartSyncTest(&listener, 2, 1, true, true);
  const uint8_t prefs[] = {1, 2};
  EXPECT_EQ(session.SetPlayerPrefs(prefs, 2, 1), SESSION_OK);
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].Int(0), 1);
  EXPECT_EQ(session.StartGame(), SESSION_OK);
  session.Poll();
  EXPECT_EQ(session.SetPlayerPrefs(prefs, 2, 1), SESSION_NOT_ALLOWED);
}

// ---- The log ----

class SessionLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SessionLog_Restart();
    SessionLog_Clock() = [] { return now; };
  }
  void TearDown() override {
    unsetenv("ggpo_log");
    unsetenv("ggpo_log_file");
    SessionLog_Restart();
  }
  static inline int64_t now = 0;
};

TEST_F(SessionLogTest, SwitchValues) {
  struct Case {
    const char* value;
    bool on;
  };
  for (const Case& c : {Case{"TRUE", true}, Case{"true", true}, Case{"1", true}, Case{"12", true},
                        Case{"0", false}, Case{"false", false}, Case{"yes", false}, Case{"", false}}) {
    setenv("ggpo_log", c.value, 1);
    EXPECT_EQ(Rollback_EnvSwitch("ggpo_log"), c.on) << c.value;
  }
  unsetenv("ggpo_log");
  EXPECT_FALSE(Rollback_EnvSwitch("ggpo_log"));
}

TEST_F(SessionLogTest, PrefixAndFileName) {
  EXPECT_EQ(Rollback_LogPrefix(1500), "1.500 : ");
  EXPECT_EQ(Rollback_LogPrefix(0), "0.000 : ");
  EXPECT_EQ(Rollback_LogPrefix(62007), "62.007 : ");
  EXPECT_EQ(Rollback_LogFileName(4242), "log-4242.log");
}

TEST_F(SessionLogTest, OffByDefaultAndToStandardOutputWhenOn) {
  testing::internal::CaptureStdout();
  Rollback_Log("nothing %d\n", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  SessionLog_Restart();
  setenv("ggpo_log", "1", 1);
  testing::internal::CaptureStdout();
  now = 10000;
  Rollback_Log("first\n");
  now = 11500;
  Rollback_Log("second %d\n", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0.000 : first\n1.500 : second 2\n");
}

TEST_F(SessionLogTest, ToAFileNamedAfterTheProcess) {
  setenv("ggpo_log", "true", 1);
  setenv("ggpo_log_file", "1", 1);
  now = 0;
  Rollback_Log("into the file\n");
  SessionLog_Restart();  // closes it
  const std::string name = Rollback_LogFileName(static_cast<int32_t>(getpid()));
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "0.000 : into the file\n");
  std::remove(name.c_str());
}

TEST(RollbackAssertDeathTest, EndsTheProcessWithExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        GameInput input;
        input.Init(31);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        GameInput input;
        input.Init(0);
      },
      testing::ExitedWithCode(1), "");
}

}  // namespace
