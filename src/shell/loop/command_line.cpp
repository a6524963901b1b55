// The command-line tokenizer and option parser.
#include "shell/loop/command_line.h"

#include <cstdlib>
#include <cstring>

#include "io/files/file_system.h"
#include "world/run/game_builtins.h"

namespace {

constexpr size_t kTokenCapacity = 4096;  // text plus the terminating zero
constexpr size_t kArgumentCapacity = 100;

char g_token[kTokenCapacity];

bool IsSeparator(char c) {
  return c >= 0x01 && c <= 0x20;
}

// Decimal with optional leading white space and sign; no digits give 0.
int32_t ReadNumber(const char* text) {
  return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

struct Parser {
  const char* line;
  int position;
  RunnerOptions& o;

  // The next token as an option value; at the end of the line, "".
  std::string Value() {
    position = NextCommandLineArg(position, line);
    return g_token;
  }
};

using Apply = void (*)(Parser& p);

struct OptionRow {
  const char* name;
  Apply apply;
};

// Tested in this order; the first exact match applies.
const OptionRow kOptions[] = {
    {"-debug",
     [](Parser& p) {
       if (!p.o.gameFile.empty()) return;
       p.o.debugOverlayOpen = p.o.debugOverlayShown = 0x40000002u;
       p.o.debugPhysicsAsserts = true;
     }},
    {"-trace", [](Parser& p) { p.o.trace = true; }},
    {"-vmtrace", [](Parser& p) { p.o.vmTrace = true; }},
    {"-ext", [](Parser& p) { p.o.ext = true; }},
    {"-noerrors", [](Parser& p) { p.o.showErrors = false; }},
    {"-oldexec", [](Parser& p) { p.o.oldExec = true; }},
    {"-noaudio", [](Parser& p) { p.o.audio = false; }},
    {"-inawindow", [](Parser& p) { p.o.inAWindow = true; }},
    {"-minidump", [](Parser& p) { p.o.minidump = true; }},
    {"-fullminidump", [](Parser& p) { p.o.minidump = p.o.fullMinidump = true; }},
    {"-outputdebugstring", [](Parser& p) { p.o.outputDebugString = true; }},
    {"-minidumpdir", [](Parser& p) { p.o.minidumpDir = p.Value(); }},
    {"-game", [](Parser& p) { p.o.gameFile = p.Value(); }},
    {"-exit", [](Parser& p) { p.o.exitGame = p.Value(); }},
    {"-dir", [](Parser& p) { p.o.dir = p.Value(); }},
    {"-kkdebugpath", [](Parser& p) { p.o.debugPath = p.Value(); }},
    {"-record",
     [](Parser& p) {
       p.o.record = true;
       p.o.recordFile = p.Value();
     }},
    {"-steam", [](Parser& p) { p.o.steam = true; }},
    {"-software", [](Parser& p) { p.o.software = true; }},
    {"-intel", [](Parser& p) { p.o.intel = p.o.intelSecond = true; }},
    {"-audiodebug", [](Parser& p) { p.o.debugOverlayOpen += 0x40000010u; }},
    {"-networkdebug", [](Parser& p) { p.o.networkDebug = true; }},
    {"-debugserver", [](Parser& p) { p.o.debugServerPort = ReadNumber(p.Value().c_str()); }},
    {"-vanillaGFX", [](Parser& p) { p.o.vanillaGfx = true; }},
    {"-playback",
     [](Parser& p) {
       p.o.playback = true;
       p.o.steppedPlayback = false;
       p.o.recordFile = p.Value();
     }},
    {"-stepplayback",
     [](Parser& p) {
       p.o.playback = p.o.steppedPlayback = true;
       p.o.recordFile = p.Value();
     }},
    {"-output", [](Parser& p) { p.o.outputFile = p.Value(); }},
    {"-debugoutput", [](Parser& p) { p.o.debugOutputFile = p.Value(); }},
    {"-headless",
     [](Parser& p) {
       p.o.headless = true;
       p.o.minidump = true;
     }},
    {"-profiledump",
     [](Parser& p) {
       p.o.profileDump = true;
       p.o.profileDumpFile = p.Value();
       p.o.profileDumpInterval = ReadNumber(p.Value().c_str());
     }},
    {"-sleepmargin",
     [](Parser& p) {
       p.o.sleepMarginGiven = true;
       p.o.sleepMargin = ReadNumber(p.Value().c_str());
     }},
    {"-multivb", [](Parser& p) { p.o.multiVb = true; }},
    {"-novb", [](Parser& p) { p.o.noVb = true; }},
    {"-compresstextures", [](Parser&) {}},
    {"-manualvsync", [](Parser& p) { p.o.manualVsync = true; }},
    {"-nodirectinput", [](Parser& p) { p.o.noDirectInput = true; }},
    {"-runTest", [](Parser& p) { p.o.runTest = true; }},
    {"-nosteamrestart", [](Parser& p) { p.o.noSteamRestart = true; }},
    {"-wallpaper", [](Parser& p) { p.o.wallpaper = true; }},
    {"-monitor",
     [](Parser& p) {
       std::string v = p.Value();
       if (v == "span") {
         p.o.monitorMode = 2;
       } else if (v == "main") {
         p.o.monitorMode = 0;
       } else {
         p.o.monitorMode = 1;
         p.o.monitorIndex = ReadNumber(v.c_str());
       }
     }},
};

void ResetForParse(RunnerOptions& o) {
  o.oldExec = false;
  o.debugOverlayOpen = o.debugOverlayShown = 0;
  o.ext = false;
  o.record = o.playback = o.steppedPlayback = false;
  o.audio = true;
  o.inAWindow = false;
}

}  // namespace

RunnerOptions& Runner_Options() {
  static RunnerOptions options;
  return options;
}

// A token longer than the buffer keeps its first 4,095 bytes; tokens past
// the hundredth are parsed but not kept in the argument table.
int NextCommandLineArg(int position, const char* commandLine) {
  g_token[0] = 0;
  if (!commandLine) return position;
  const char* p = commandLine + position;
  while (IsSeparator(*p)) ++p;
  if (*p == 0) return static_cast<int>(p - commandLine);
  size_t length = 0;
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsSeparator(*p)) break;
    if (length + 1 < kTokenCapacity) g_token[length++] = *p;
  }
  g_token[length] = 0;
  std::vector<std::string>& arguments = Parameter_Table();
  if (arguments.size() < kArgumentCapacity) arguments.emplace_back(g_token);
  return static_cast<int>(p - commandLine);
}

const char* CommandLine_Token() {
  return g_token;
}

void ParseCommandLine(const char* commandLine) {
  RunnerOptions& o = Runner_Options();
  ResetForParse(o);
  if (!commandLine) return;
  std::vector<std::string>& arguments = Parameter_Table();
  arguments.clear();
  Parser p{commandLine, 0, o};
  bool optionsEnded = false;
  while (commandLine[p.position] != 0) {
    p.position = NextCommandLineArg(p.position, commandLine);
    if (optionsEnded) continue;
    // The game's own parameters follow the mark; the mark itself is not one.
    if (std::strcmp(g_token, kGameParametersMark) == 0) {
      optionsEnded = true;
      if (!arguments.empty() && arguments.back() == kGameParametersMark) arguments.pop_back();
      continue;
    }
    for (const OptionRow& row : kOptions) {
      if (std::strcmp(g_token, row.name) == 0) {
        row.apply(p);
        break;
      }
    }
  }
}

std::string CommandLine_FromArgs(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i) line += ' ';
    line += '"';
    line += argv[i];
    line += '"';
  }
  return line;
}
