// Whole runs of the entry: the "-exit" chain runs a second cycle in the same
// process, '@' names are restored in the game's folder only, and the
// options chunk is read in the second pass.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner_process.h"
#include "shell/writer/code_chunks.h"
#include "shell/writer/data_writer.h"
#include "shell/writer/header_chunk.h"
#include "shell/writer/options_chunk.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> SmallGame(const std::string& name) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = name;
  header.version = 17;
  datafile::WriteGEN8(w, header);
  datafile::OptionsDef options;
  options.window_colour = 0x123456;
  datafile::WriteOPTN(w, options);
  datafile::CodeReferences refs = datafile::WriteCODE(w, {}, 17);
  datafile::WriteVARI(w, datafile::VariableCounts{}, refs.variables, 17);
  datafile::WriteFUNC(w, refs.functions, {}, 17);
  return w.Finish();
}

void ExpectInOrder(const RunnerRun& run, const std::vector<std::string>& texts) {
  std::string missing;
  EXPECT_TRUE(InOrder(run.output, texts, &missing)) << "not found in order: " << missing << "\n" << run.output;
}

TEST(RunnerEntry, ExitChainRunsTheSecondGameInANewCycle) {
  std::string first = Runner_WriteFile("first.win", SmallGame("first"));
  std::string second = Runner_WriteFile("second game.win", SmallGame("second"));
  std::string debug = Runner_TestFolder() + "/debug.txt";
  RunnerRun run = Runner_Run({"-game", first, "-exit", second, "-debugoutput", debug});
  EXPECT_EQ(run.status, 0);
  ExpectInOrder(run, {"RunnerLoadGame: " + first + "\n", "the window colour 123456 is not applied",
                      "Unsetting previous scheduler resolution of 1\n", "RunnerLoadGame: " + second + "\n",
                      "the window colour 123456 is not applied", "Unsetting previous scheduler resolution of 1\n"});
  // One link only: the second cycle's command line has no -exit.
  size_t cycles = 0;
  for (size_t at = run.output.find("RunnerLoadGame: "); at != std::string::npos;
       at = run.output.find("RunnerLoadGame: ", at + 1))
    ++cycles;
  EXPECT_EQ(cycles, 2u);
}

TEST(RunnerEntry, AtNamesAreRestoredInTheGameFolderOnly) {
  std::string game = Runner_WriteFile("data.win", SmallGame("at"));
  fs::path folder = fs::path(game).parent_path();
  std::ofstream(folder / "x@y@z.png") << "image";
  fs::path elsewhere = folder / "started_here";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "c@d.txt") << "keep";
  fs::path was = fs::current_path();
  fs::current_path(elsewhere);
  RunnerRun run = Runner_Run({"-game", game});
  fs::current_path(was);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fs::is_regular_file(folder / "x" / "y" / "z.png"));
  EXPECT_FALSE(fs::exists(folder / "x@y@z.png"));
  EXPECT_TRUE(fs::is_regular_file(elsewhere / "c@d.txt"));
  EXPECT_FALSE(fs::exists(elsewhere / "c"));
}

}  // namespace
