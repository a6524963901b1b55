#pragma once
// Runs the runner executable as a child process on a data file written by
// the test, and gives back its exit status and everything it printed.
#include <cstdint>
#include <string>
#include <vector>

struct RunnerRun {
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string output;  // standard output and standard error, interleaved
};

// A fresh folder for one test's files.
std::string Runner_TestFolder();
// Writes bytes to folder/name and returns the path.
std::string Runner_WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
// The whole file as text ("" when it cannot be read).
std::string Runner_ReadFile(const std::string& path);
// `environment` adds NAME=value entries to the test's own, replacing those
// of the same name.
RunnerRun Runner_Run(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {});

// Where Runner_RunGame sends the runner's debug console.
std::string Runner_DebugFile();
// Writes the game as data.win and runs it with the debug console in
// Runner_DebugFile(), `extra` after those arguments.
RunnerRun Runner_RunGame(const std::vector<uint8_t>& game, const std::vector<std::string>& extra = {});

// Whether every text occurs in output, each after the one before it. On
// failure *missing names the first text not found in order.
bool InOrder(const std::string& output, const std::vector<std::string>& texts, std::string* missing);
