// Handing the window over to another game: the new process is started from
// an argument vector with posix_spawn, never through a shell, so launch
// parameters cannot run commands.
#include "shell/loop/game_change.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/process_end.h"
#include "ds/collections/ds_registry.h"
#include "io/buffers/buffer_table.h"
#include "platform/paths.h"
#include "shell/loop/command_line.h"
#include "shell/window/shared_block.h"
#include "shell/window/wallpaper_config.h"
#include "world/events/event_dispatch.h"
#include "world/run/time_source.h"

extern char** environ;

namespace {

// Blanks separate words; double quotes group blanks into a word and are
// dropped.
std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((*p == ' ' || *p == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += *p;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string WorkingDirectoryFor(const char* directory) {
  if (!directory || !*directory) return {};
  if (directory[0] == '/') return directory;
  char* cwd = getcwd(nullptr, 0);
  std::string joined = std::string(cwd ? cwd : ".") + "/" + directory;
  std::free(cwd);
  return joined;
}

// What the child does not need while this process waits for it. The
// collector is left alone: the rest of the frame, the game-end events and
// the shutdown's clean-up events still run scripts, and a collection inside
// the builtin would free what they hold (their locals, the instances and
// prototypes the keep-alive container holds). The shutdown releases the
// collector's globals after the last of them.
void ReleaseBeforeHandOver() {
  Audio_Shutdown();
  Buffer_FreeAll();
  TimeSource_Clear();
  WallpaperConfig_Clear();
  DS_FreeAll();
}

void F_GameChange(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const char* directory = Arg_GetString(args, 0);
  Runner_StartGameChange("", Arg_GetString(args, 1), directory);
}

}  // namespace

std::vector<std::string> GameChange_ChildArguments(const char* parameters) {
  std::vector<std::string> words = SplitWords(parameters), options, own;
  bool haveGame = false;
  for (size_t i = 0; i < words.size(); ++i) {
    if (!haveGame && words[i] == "-game" && i + 1 < words.size()) {
      options = {"-game", words[++i]};
      haveGame = true;
    } else {
      own.push_back(words[i]);
    }
  }
  if (!own.empty()) options.push_back(kGameParametersMark);
  options.insert(options.end(), own.begin(), own.end());
  return options;
}

bool Runner_SpawnProcess(const char* executable, char* const* argv, const char* directory, int* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (directory && *directory) posix_spawn_file_actions_addchdir_np(&actions, directory);
  int error = posix_spawn(pid, executable, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error == 0) return true;
  DebugConsole->Output("CreateProcess() failed with error code: 0x%x\n", static_cast<unsigned>(error));
  return false;
}

bool Runner_StartGameChange(const char* executable, const char* parameters, const char* directory) {
  std::string program = executable && *executable ? executable : platform::GetExecutablePath();
  std::string workingDirectory = WorkingDirectoryFor(directory);
  if (!workingDirectory.empty()) DebugConsole->Output("Setting workingdir to %s\n", workingDirectory.c_str());
  ReleaseBeforeHandOver();
  // The hand-over may come from an asynchronous event, whose map went with
  // the data structures.
  Event_AsyncLoad() = -1;
  std::vector<std::string> words = GameChange_ChildArguments(parameters);
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int pid = 0;
  // The block is let through for this one start: the child maps it, later
  // processes of ours do not get it.
  if (!SharedRunnerBlock_InheritByNextChild(true))
    DebugConsole->Output("game_change: the shared runner block cannot be passed on\n");
  const bool started = Runner_SpawnProcess(program.c_str(), argv.data(), workingDirectory.c_str(), &pid);
  SharedRunnerBlock_InheritByNextChild(false);
  if (!started) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // The child's code becomes ours; the frame loop ends the process after
  // this frame, through the shutdown.
  Runner_RequestEnd(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  return true;
}

void GameChange_RegisterBuiltin() {
  Code_Function_Replace("game_change", F_GameChange);
}
