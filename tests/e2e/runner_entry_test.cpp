// Whole runs of the entry: the "-exit" chain runs a second cycle in the same
// process, game_change runs a child runner, '@' names are left alone beside
// a game the user keeps, and the options chunk is read in the second pass.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runner_game_parts.h"
#include "runner_process.h"
#include "shell/writer/bytecode_asm.h"
#include "shell/writer/code_chunks.h"
#include "shell/writer/data_writer.h"
#include "shell/writer/header_chunk.h"
#include "shell/writer/list_chunks.h"
#include "shell/writer/options_chunk.h"
#include "shell/writer/script_chunk.h"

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
  Runner_WriteCode(w, std::vector<datafile::CodeEntryDef>{}, 17);
  return w.Finish();
}

// A game whose one global script is the given code.
std::vector<uint8_t> GameWithGlobalScript(const std::string& name, const datafile::CodeBlob& code) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = name;
  header.version = 17;
  datafile::WriteGEN8(w, header);
  std::vector<datafile::CodeEntryDef> entries = {{"tql_GlobalScript_" + name, code}};
  Runner_WriteCode(w, entries, 17);
  std::vector<std::optional<datafile::ScriptDef>> scripts = {datafile::ScriptDef{entries[0].name, 0}};
  datafile::WriteSCPT(w, scripts);
  const int32_t global[] = {0};
  datafile::WriteGLOB(w, global);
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
  ExpectInOrder(run, {"RunnerLoadGame: " + first + "\n", "Process Chunk: OPTN",
                      "Unsetting previous scheduler resolution of 1\n", "RunnerLoadGame: " + second + "\n",
                      "Process Chunk: OPTN", "Unsetting previous scheduler resolution of 1\n"});
  // One link only: the second cycle's command line has no -exit.
  size_t cycles = 0;
  for (size_t at = run.output.find("RunnerLoadGame: "); at != std::string::npos;
       at = run.output.find("RunnerLoadGame: ", at + 1))
    ++cycles;
  EXPECT_EQ(cycles, 2u);
}

// game_change starts the runner again on the named game: the child maps the
// parent's shared block, and every other word of the script's text reaches
// it as the game's own parameters, never as runner options.
TEST(RunnerEntry, GameChangeRunsTheNamedGameWithTheScriptsWordsAsItsOwnParameters) {
  using datafile::VmType;
  datafile::Asm child;
  child.PushS("second game runs").Conv(VmType::S, VmType::V).Call("show_debug_message", 1).Popz(VmType::V);
  child.Call("parameter_count", 0).Call("show_debug_message", 1).Popz(VmType::V);
  for (int16_t i : {3, 4}) {
    child.PushI(i).Conv(VmType::I, VmType::V).Call("parameter_string", 1);
    child.Call("show_debug_message", 1).Popz(VmType::V);
  }
  child.Exit();
  std::string second = Runner_WriteFile("second game.win", GameWithGlobalScript("second", child.Finish()));
  std::string folder = Runner_TestFolder();
  std::string written = folder + "/written.txt", victim = Runner_WriteFile("victim.txt", {'k', 'e', 'e', 'p'});
  std::string words = "-game \"second game.win\" -output " + written + " -record " + victim + " level3";
  datafile::Asm parent;
  parent.PushS(words).Conv(VmType::S, VmType::V).PushS(folder).Conv(VmType::S, VmType::V);
  parent.Call("game_change", 2).Popz(VmType::V).Exit();
  std::string first = Runner_WriteFile("first.win", GameWithGlobalScript("first", parent.Finish()));
  RunnerRun run = Runner_Run({"-game", first});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Unable to map inherited"), std::string::npos) << run.output;
  ExpectInOrder(run, {"second game runs\n", "8\n", "-output\n", written + "\n"});
  EXPECT_FALSE(fs::exists(written));
  std::ifstream kept(victim);
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");
}

// The game is not the shipped one beside the executable, so the '@' names
// beside it are the user's: none is restored there, nor in the folder the
// runner was started from.
TEST(RunnerEntry, AtNamesBesideAGameTheUserKeepsStay) {
  std::string game = Runner_WriteFile("data.win", SmallGame("at"));
  fs::path folder = fs::path(game).parent_path();
  std::ofstream(folder / "user@example.com") << "mail";
  fs::path elsewhere = folder / "started_here";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "c@d.txt") << "keep";
  fs::path was = fs::current_path();
  fs::current_path(elsewhere);
  RunnerRun run = Runner_Run({"-game", game});
  fs::current_path(was);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fs::is_regular_file(folder / "user@example.com"));
  EXPECT_FALSE(fs::exists(folder / "user"));
  EXPECT_TRUE(fs::is_regular_file(elsewhere / "c@d.txt"));
  EXPECT_FALSE(fs::exists(elsewhere / "c"));
}

}  // namespace
