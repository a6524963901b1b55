// The window as a player meets it: under an X server of the test's own (Xvfb)
// every start opens a window, even as the server's only client (a server
// whose last client leaves resets and refuses the next connection for a
// moment); a display that is named but cannot be opened is an error, never a
// run without a window; with no display at all the runner says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_game.h"
#include "runner_game_parts.h"
#include "runner_process.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::vector<uint8_t> DemoGame() {
  std::string error;
  std::vector<uint8_t> file = demo::GameFile(demo::Options{}, "window_test", &error);
  EXPECT_FALSE(file.empty()) << error;
  return file;
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= rest.size();) {
    size_t end = rest.find(':', at);
    if (end == std::string::npos) end = rest.size();
    if (access((rest.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// This process's environment without the variables that choose a video
// driver or a display, plus the given ones.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool drop = false;
    for (const char* name : {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY="})
      drop = drop || entry.rfind(name, 0) == 0;
    if (!drop) out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, const std::string& log,
            posix_spawn_file_actions_t* extraActions = nullptr) {
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t own;
  posix_spawn_file_actions_t* actions = extraActions;
  if (!actions) {
    posix_spawn_file_actions_init(&own);
    actions = &own;
  }
  posix_spawn_file_actions_addopen(actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(actions, 1, 2);
  pid_t pid = -1;
  posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data());
  if (!extraActions) posix_spawn_file_actions_destroy(&own);
  return pid;
}

// Standard output of a shell command.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// An Xvfb of the test's own on a display number it picks itself; stopped at
// the end. Started as the server would be for a player: it resets whenever
// its last client leaves.
class XServer {
 public:
  bool Start(const std::string& log, std::string* why) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_ = Spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
        Environment({}), log, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      *why = "Xvfb did not start: " + Runner_ReadFile(log);
      return false;
    }
    display_ = ":" + number;
    return true;
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The top-level windows the server has mapped, by its own tool.
int MappedWindows(const std::string& display) {
  const std::string out =
      Shell("for w in $(DISPLAY=" + display +
            " xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do "
            "DISPLAY=" +
            display + " xwininfo -id $w 2>/dev/null | grep -c 'Map State: IsViewable'; done");
  int count = 0;
  for (char c : out)
    if (c == '1') ++count;
  return count;
}

// Waits for the child, running `meanwhile` every `period`; killed after a
// minute. The wait status.
int WaitForExit(pid_t pid, std::chrono::milliseconds period, const std::function<void()>& meanwhile) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    meanwhile();
    std::this_thread::sleep_for(period);
  }
  return status;
}

struct WindowRun {
  int status = -1;
  int mostWindows = 0;
  std::string output;
};

// One start of the runner on the display. The server's tools ask only
// once the runner has said which driver it uses: it is connected from then
// on, so the question never makes the server reset under it.
WindowRun RunOnDisplay(const std::string& game, const std::string& display, const std::string& folder,
                       int i) {
  WindowRun run;
  const std::string log = folder + "/run" + std::to_string(i) + ".txt";
  const std::string debug = folder + "/debug" + std::to_string(i) + ".txt";
  pid_t pid = Spawn({KK_RUNNER_PATH, "-game", game, "-debugoutput", debug},
                    Environment({"DISPLAY=" + display, "KK_DEMO_STEPS=45"}), log);
  if (pid <= 0) return run;
  const int status = WaitForExit(pid, 20ms, [&] {
    if (Runner_ReadFile(debug).find("Video driver:") != std::string::npos)
      run.mostWindows = std::max(run.mostWindows, MappedWindows(display));
  });
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.output = Runner_ReadFile(log);
  return run;
}

TEST(RunnerWindow, EveryStartUnderAnXServerOpensAWindow) {
  if (!OnPath("Xvfb") || !OnPath("xwininfo"))
    GTEST_SKIP() << "no Xvfb or xwininfo here (scripts/setup.sh installs them)";
  const std::string folder = Runner_TestFolder();
  XServer server;
  std::string why;
  if (!server.Start(folder + "/xvfb.txt", &why)) GTEST_SKIP() << why;
  const std::string game = Runner_WriteFile("data.win", DemoGame());
  for (int i = 0; i < 20; ++i) {
    WindowRun run = RunOnDisplay(game, server.display(), folder, i);
    EXPECT_EQ(run.status, 0) << "start " << i << ":\n" << run.output;
    EXPECT_EQ(run.mostWindows, 1) << "start " << i << ":\n" << run.output;
    EXPECT_NE(Runner_ReadFile(folder + "/debug" + std::to_string(i) + ".txt").find("Video driver: x11\n"),
              std::string::npos)
        << "start " << i;
  }
}

// Sets environment variables for one scope, then puts them back.
class ScopedEnvironment {
 public:
  void Set(const char* name, const char* value) {
    const char* was = std::getenv(name);
    saved_.push_back({name, was ? was : "", was != nullptr});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->present)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }

 private:
  struct Saved {
    std::string name, value;
    bool present;
  };
  std::vector<Saved> saved_;
};

// A display number no server answers on.
std::string UnusedDisplay() {
  for (int n = 1999; n > 1900; --n) {
    const std::string number = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + number)) return ":" + number;
  }
  return ":1999";
}

TEST(RunnerWindow, ANamedDisplayThatCannotBeOpenedIsAnErrorNotAWindowlessRun) {
  const std::string display = UnusedDisplay();
  const std::string game = Runner_WriteFile("data.win", DemoGame());
  ScopedEnvironment env;
  env.Set("SDL_VIDEODRIVER", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);
  env.Set("DISPLAY", display.c_str());
  env.Set("KK_DEMO_STEPS", "5");
  RunnerRun run = Runner_Run({"-game", game});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("runner: cannot open the display DISPLAY=\"" + display + "\""), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Failed to create mainwindow\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Video driver:"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("PrepareGame()"), std::string::npos) << run.output;
}

TEST(RunnerWindow, WithNoDisplayAndNoDriverItSaysItRunsWithoutAWindow) {
  const std::string game = Runner_WriteFile("data.win", DemoGame());
  ScopedEnvironment env;
  env.Set("SDL_VIDEODRIVER", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);
  env.Set("DISPLAY", nullptr);
  env.Set("KK_DEMO_STEPS", "5");
  RunnerRun run = Runner_Run({"-game", game});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("runner: no display is set (DISPLAY, WAYLAND_DISPLAY): running without a window"),
            std::string::npos)
      << run.output;
}

// Asked for by name, the offscreen driver runs without a word about it.
TEST(RunnerWindow, TheOffscreenDriverAskedForByNameSaysOnlyItsName) {
  const std::string game = Runner_WriteFile("data.win", DemoGame());
  ScopedEnvironment env;
  env.Set("SDL_VIDEODRIVER", "offscreen");
  env.Set("DISPLAY", UnusedDisplay().c_str());
  env.Set("KK_DEMO_STEPS", "5");
  RunnerRun run = Runner_Run({"-game", game});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Video driver: offscreen\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("running without a window"), std::string::npos) << run.output;
}

// Create asks for a name with get_string_async and says so; the dialog
// event says the answer and ends the game.
std::vector<uint8_t> DialogGame() {
  using datafile::Asm;
  using datafile::VmType;
  constexpr uint8_t kVersion = 17;
  constexpr int32_t kCreate = 0, kOther = 7, kDialogEvent = 63;
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "dialog";
  header.version = kVersion;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);
  Asm ask;
  ask.PushS("kestrel").Conv(VmType::S, VmType::V);
  ask.PushS("Your name?").Conv(VmType::S, VmType::V).Call("get_string_async", 2).Popz(VmType::V);
  Runner_Say(ask, "asked");
  ask.Exit();
  Asm answered;
  answered.PushS("result").Conv(VmType::S, VmType::V);
  answered.PushVar(datafile::vmscope::kBuiltin, "async_load").Call("ds_map_find_value", 2);
  answered.Call("show_debug_message", 1).Popz(VmType::V);
  answered.Call("game_end", 0).Popz(VmType::V).Exit();
  Runner_WriteCode(
      w, {{"bc_Object_asker_Create_0", ask.Finish()}, {"bc_Object_asker_Other_63", answered.Finish()}},
      kVersion);
  datafile::ObjectDef asker;
  asker.name = "asker";
  asker.events.resize(kOther + 1);
  asker.events[kCreate] = {{0, 0}};
  asker.events[kOther] = {{kDialogEvent, 1}};
  datafile::WriteOBJT(w, std::vector<std::optional<datafile::ObjectDef>>{asker}, kVersion);
  datafile::RoomDef room;
  room.name = "rm_ask";
  room.instances = {{0, 0, 0, 100001}};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);
  return w.Finish();
}

// Under a real X server the asynchronous dialog is drawn in the game's
// window and answered there: Enter accepts the text it offered.
TEST(RunnerWindow, AnAsynchronousDialogIsDrawnAndAnswered) {
  if (!OnPath("Xvfb") || !OnPath("xdotool"))
    GTEST_SKIP() << "no Xvfb or xdotool here (scripts/setup.sh installs them)";
  const std::string folder = Runner_TestFolder();
  XServer server;
  std::string why;
  if (!server.Start(folder + "/xvfb.txt", &why)) GTEST_SKIP() << why;
  const std::string log = folder + "/run.txt";
  pid_t pid = Spawn({KK_RUNNER_PATH, "-game", Runner_WriteFile("data.win", DialogGame())},
                    Environment({"DISPLAY=" + server.display()}), log);
  ASSERT_GT(pid, 0);
  bool pressed = false;
  // Without a window manager the keys go to the window under the pointer,
  // the game's, in the middle of the screen. The dialog takes a few frames
  // to be drawn; Enter is pressed until it is answered.
  const int status = WaitForExit(pid, 200ms, [&] {
    if (Runner_ReadFile(log).find("asked\n") == std::string::npos) return;
    Shell("DISPLAY=" + server.display() + " xdotool mousemove 512 384 key Return 2>&1");
    pressed = true;
  });
  const std::string output = Runner_ReadFile(log);
  EXPECT_TRUE(pressed) << output;
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  std::string missing;
  EXPECT_TRUE(InOrder(output, {"asked\n", "\nkestrel\n", "###game_end###"}, &missing)) << missing << "\n"
                                                                                       << output;
}

}  // namespace
