#pragma once
// The runner's command line: the tokenizer, the option parser and the
// settings it writes. Settings live for one cycle of the entry's outer loop;
// each parse starts again from the reset values of ParseCommandLine.
#include <cstdint>
#include <string>
#include <vector>

struct RunnerOptions {
  // Game files.
  std::string gameFile;  // empty: none known
  std::string exitGame;  // -exit
  // Crash dumps.
  bool minidump = false;
  bool fullMinidump = false;
  std::string minidumpDir;
  // Consoles.
  std::string outputFile;       // -output
  std::string debugOutputFile;  // -debugoutput
  bool outputDebugString = false;
  // Script execution and errors.
  bool trace = false;
  bool vmTrace = false;
  bool oldExec = false;    // code runs report success without running
  bool showErrors = true;  // cleared by -noerrors
  bool ext = false;        // external DLL calls by plain name do nothing
  // Devices.
  bool audio = true;
  bool inAWindow = false;
  bool noDirectInput = false;
  // Input recording.
  bool record = false;
  bool playback = false;
  // Replays the -playback input unpaced, every clock stepped one frame a
  // frame (-stepplayback), so that a replay lands on the same frames each run.
  bool steppedPlayback = false;
  std::string recordFile;
  // Debugging aids.
  uint32_t debugOverlayOpen = 0;
  uint32_t debugOverlayShown = 0;
  bool debugPhysicsAsserts = false;
  bool networkDebug = false;
  // -debugserver: the remote debugger's port on the loopback, 0 none.
  int32_t debugServerPort = 0;
  std::string profileDumpFile;
  int32_t profileDumpInterval = 0;
  bool profileDump = false;
  // Pacing.
  bool sleepMarginGiven = false;
  int32_t sleepMargin = -1;
  // Given, so that options.ini's matching keys are ignored; no other effect.
  bool multiVb = false, noVb = false, manualVsync = false;
  // Mode.
  bool headless = false;
  bool steam = false;
  bool wallpaper = false;
  int32_t monitorMode = 0;  // 0 main, 1 by index, 2 span
  int32_t monitorIndex = 0;
  // Recorded; nothing reads them yet.
  std::string dir, debugPath;
  bool software = false, intel = false, intelSecond = false, vanillaGfx = false;
  bool runTest = false, noSteamRestart = false;
};

RunnerOptions& Runner_Options();

// Reads one token starting at position into the token buffer (quotes
// toggle, separators are bytes 1 to 32) and appends it to the argument
// table. Returns the position after the token.
int NextCommandLineArg(int position, const char* commandLine);
const char* CommandLine_Token();

// After this word of a command line no word is a runner option: the rest
// are the game's own parameters (parameter_string still lists them).
inline constexpr const char* kGameParametersMark = "--";

// Parses the line into Runner_Options(); a null line leaves the reset values.
// After a "--" token (kGameParametersMark) no token is an option: the rest
// are the game's own, kept in the argument table without the mark.
void ParseCommandLine(const char* commandLine);

// The process arguments as one command line: every argument quoted, so that
// spaces and empty values survive the tokenizer.
std::string CommandLine_FromArgs(int argc, char** argv);
