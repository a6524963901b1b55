// Fullscreen on an X server with no window manager (a bare Xvfb, a kiosk):
// nobody carries the request out, so the window must take the display
// itself, and the size the runner is told must be the one the server gave
// the window; leaving gives it back its place. SDL's video starts once per
// process, so the window side runs in a child of this binary started on the
// test's own server.
#include <SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/window.h"
#include "x_display.h"

extern char** environ;

namespace {

constexpr const char* kChild = "KK_FULLSCREEN_CHILD";
constexpr const char* kTitle = "kk_fullscreen_test";
// XDisplay starts its server with a screen of this size.
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// What the server says of the window with the test's title: "WxH+X+Y".
std::string ServerGeometry() {
  FILE* p = popen("xwininfo -root -tree 2>/dev/null", "r");
  if (p == nullptr) return "";
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  pclose(p);
  std::smatch m;
  if (!std::regex_search(
          out, m,
          std::regex(std::string("\"") + kTitle + "\".*\\)\\s+([0-9]+x[0-9]+\\+-?[0-9]+\\+-?[0-9]+)")))
    return "";
  return m[1];
}

std::string SizeSaid(const platform::Window& w) {
  int width = 0, height = 0;
  w.GetDrawableSize(&width, &height);
  return std::to_string(width) + "x" + std::to_string(height);
}

// The window's events handled for a moment, as the frame loop would.
void Settle() {
  for (int k = 0; k < 20; ++k) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_Delay(10);
  }
}

// The child: a window on the display it was started with.
void FullscreenAndBack() {
  platform::WindowDesc desc;
  desc.title = kTitle;
  desc.width = 640;
  desc.height = 480;
  std::string error;
  auto window = platform::Window::Create(desc, &error);
  ASSERT_NE(window, nullptr) << error;
  Settle();
  int x = 0, y = 0;
  window->GetClientPosition(&x, &y);
  const std::string windowed = "640x480+" + std::to_string(x) + "+" + std::to_string(y);
  ASSERT_EQ(ServerGeometry(), windowed);

  ASSERT_TRUE(window->SetFullscreenDesktop(true));
  Settle();
  const std::string full = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
  EXPECT_EQ(ServerGeometry(), full + "+0+0") << "the server's window";
  EXPECT_EQ(SizeSaid(*window), full) << "the size the runner draws at";

  ASSERT_TRUE(window->SetFullscreenDesktop(false));
  Settle();
  EXPECT_EQ(ServerGeometry(), windowed) << "the window's place again";
  EXPECT_EQ(SizeSaid(*window), "640x480");
  window->GetClientPosition(&x, &y);
  EXPECT_EQ("640x480+" + std::to_string(x) + "+" + std::to_string(y), windowed);

  // Twice over: nothing of the first round is left behind.
  ASSERT_TRUE(window->SetFullscreenDesktop(true));
  Settle();
  EXPECT_EQ(ServerGeometry(), full + "+0+0");
  EXPECT_EQ(SizeSaid(*window), full);
}

TEST(WindowFullscreen, WithNoWindowManagerTheWindowGetsTheSizeItSays) {
  if (std::getenv(kChild) != nullptr) {
    FullscreenAndBack();
    return;
  }
  if (!OnPath("Xvfb") || !OnPath("xwininfo"))
    GTEST_SKIP() << "no Xvfb or xwininfo here (scripts/setup.sh installs them)";
  // An X server of the test's own, no window manager on it.
  const XDisplay server;
  if (server.Name().empty()) GTEST_SKIP() << server.Error();
  // This binary again, only this test, its video on the server.
  std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=WindowFullscreen.*"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("SDL_VIDEODRIVER=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0) env.push_back(entry);
  }
  env.insert(env.end(), {"SDL_VIDEODRIVER=x11", "DISPLAY=" + server.Name(), std::string(kChild) + "=1"});
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  ASSERT_EQ(spawned, 0);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
}

}  // namespace
