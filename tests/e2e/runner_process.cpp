#include "runner_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

std::filesystem::path ProcessFolder() {
  return std::filesystem::path(::testing::TempDir()) / ("runner_e2e_" + std::to_string(getpid()));
}

// The files of this process's tests go when the tests are done.
class RemoveTestFiles : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(ProcessFolder(), ec);
  }
};

const ::testing::Environment* const kRemoveTestFiles =
    ::testing::AddGlobalTestEnvironment(new RemoveTestFiles);

}  // namespace

std::string Runner_TestFolder() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  std::filesystem::path folder = ProcessFolder() / name;
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::string Runner_WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = Runner_TestFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string Runner_ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

RunnerRun Runner_Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  RunnerRun run;
  // A file of its own for each run: one test may run several at once (the
  // route offscreen and in an X window), and a shared one would mix them.
  static std::atomic<int> runs{0};
  std::string log = Runner_TestFolder() + "/runner_output_" + std::to_string(runs++) + ".txt";
  std::vector<std::string> args = {KK_RUNNER_PATH};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> variables = environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(variables.begin(), variables.end(), [&name](const std::string& v) {
      return v.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (!replaced) variables.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.output = Runner_ReadFile(log);
  return run;
}

std::string Runner_DebugFile() {
  return Runner_TestFolder() + "/debug.txt";
}

RunnerRun Runner_RunGame(const std::vector<uint8_t>& game, const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {"-game", Runner_WriteFile("data.win", game), "-debugoutput",
                                        Runner_DebugFile()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return Runner_Run(arguments);
}

bool InOrder(const std::string& output, const std::vector<std::string>& texts, std::string* missing) {
  size_t at = 0;
  for (const std::string& text : texts) {
    size_t found = output.find(text, at);
    if (found == std::string::npos) {
      *missing = text;
      return false;
    }
    at = found + text.size();
  }
  return true;
}
