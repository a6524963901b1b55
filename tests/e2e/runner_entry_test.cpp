// Whole runs of the entry: the "-exit" chain runs a second cycle in the same
// process, game_change runs a child runner and the scripts after it keep
// what they hold, '@' names are left alone beside a game the user keeps, and
// the options chunk is read in the second pass.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runner_game_parts.h"
#include "runner_process.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/code/script_chunk.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/container/list_chunks.h"
#include "shell/writer/container/options_chunk.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"

namespace fs = std::filesystem;

namespace {

using datafile::VmType;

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
  EXPECT_TRUE(InOrder(run.output, texts, &missing)) << "not found in order: " << missing << "\n"
                                                    << run.output;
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
  std::string written = folder + "/written.txt",
              victim = Runner_WriteFile("victim.txt", {'k', 'e', 'e', 'p'});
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

using datafile::Asm;
namespace vmscope = datafile::vmscope;

// show_debug_message(<the value on the stack>).
Asm& Show(Asm& a) {
  return a.Call("show_debug_message", 1).Popz(VmType::V);
}

// Says what runs, then global.kk_kept, then the generation count of a struct
// made here and of the one the instance made at its creation; asks for a
// collection at the end of the frame.
void SayWhatIsKept(Asm& a, const char* what) {
  Runner_Say(a, what);
  a.PushGlobal("kk_kept");
  Show(a);
  a.PushS("num_generations").Conv(VmType::S, VmType::V).Call("gc_get_stats", 0);
  a.Call("variable_struct_get", 2);
  Show(a);
  a.PushS("num_generations").Conv(VmType::S, VmType::V).PushVar(vmscope::kSelf, "kk_held");
  a.Call("variable_struct_get", 2);
  Show(a);
  a.Call("gc_collect", 0).Popz(VmType::V);
}

// One instance: Create writes a global and keeps a struct in an instance
// variable; Step keeps a struct in a local, changes the game (in `directory`),
// reads the local, writes the global and reads everything back; End Step,
// Room End, Game End and Clean Up read it all again. Each of them asks for a
// collection, which runs at the end of the frame and at the game's end. A
// change that starts its child ends the game after the first frame; else
// End Step ends it in the second, after one more collection.
std::vector<uint8_t> ChangingGame(const std::string& directory) {
  Asm create;
  Runner_Int(create, 1).PopVar(vmscope::kGlobal, "kk_kept");
  Runner_Int(create, 0).PopVar(vmscope::kGlobal, "kk_frames");
  create.Call("gc_get_stats", 0).PopVar(vmscope::kSelf, "kk_held");
  create.Exit();
  Asm step;
  step.Call("gc_get_stats", 0).PopVar(vmscope::kLocal, "kk_local");
  step.PushS("-game child.win").Conv(VmType::S, VmType::V).PushS(directory).Conv(VmType::S, VmType::V);
  step.Call("game_change", 2).Popz(VmType::V);
  Runner_Say(step, "local");
  step.PushS("num_generations").Conv(VmType::S, VmType::V).PushLocal("kk_local");
  Show(step.Call("variable_struct_get", 2));
  Runner_Int(step, 7).PopVar(vmscope::kGlobal, "kk_kept");
  SayWhatIsKept(step, "step");
  step.Exit();
  std::vector<datafile::CodeEntryDef> code = {{"tql_Object_obj_a_Create_0", create.Finish()},
                                              {"tql_Object_obj_a_Step_0", step.Finish(), 1}};
  for (const char* name : {"Step_2", "Other_5", "Other_3", "CleanUp_0"}) {
    Asm a;
    SayWhatIsKept(a, name);
    if (name == std::string("Step_2")) {
      Asm::Label later = a.NewLabel();
      a.PushGlobal("kk_frames").PushI(1).Add(VmType::I, VmType::V).PopVar(vmscope::kGlobal, "kk_frames");
      a.PushGlobal("kk_frames").PushI(2).Cmp(datafile::CmpKind::Less, VmType::I, VmType::V).Bt(later);
      a.Call("game_end", 0).Popz(VmType::V);
      a.Bind(later);
    }
    a.Exit();
    code.push_back({std::string("tql_Object_obj_a_") + name, a.Finish()});
  }

  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "changing";
  header.version = 17;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);
  Runner_WriteCode(w, code, 17);
  datafile::ObjectDef object;
  object.name = "obj_a";
  object.events.resize(13);
  object.events[0] = {{0, 0}};
  object.events[3] = {{0, 1}, {2, 2}};
  object.events[7] = {{3, 4}, {5, 3}};
  object.events[12] = {{0, 5}};
  std::vector<std::optional<datafile::ObjectDef>> objects = {object};
  datafile::WriteOBJT(w, objects, 17);
  datafile::RoomDef room;
  room.name = "rm_only";
  room.instances = {{32, 32, 0, 100001}};
  std::vector<std::optional<datafile::RoomDef>> rooms = {room};
  datafile::WriteROOM(w, rooms, 17);
  return w.Finish();
}

// Whether the child ran or could not start, every script after the change
// still finds the struct in its local, the global written after the change,
// the struct its instance made before it, and makes structs whose prototype
// outlives the collections in between.
TEST(RunnerEntry, ScriptsAfterAGameChangeKeepTheirGlobalsStructsAndInstances) {
  struct Row {
    bool childStarts;
    const char* why;
  };
  Runner_WriteFile("child.win", SmallGame("child"));
  const std::string folder = Runner_TestFolder();
  for (const Row& row : {Row{true, "the child ran"}, Row{false, "the child could not start"}}) {
    SCOPED_TRACE(row.why);
    fs::remove(Runner_DebugFile());
    RunnerRun run = Runner_RunGame(ChangingGame(row.childStarts ? folder : folder + "/no such folder"));
    EXPECT_EQ(run.status, 0) << run.output;
    const bool failed =
        Runner_ReadFile(Runner_DebugFile()).find("CreateProcess() failed") != std::string::npos;
    EXPECT_EQ(failed, !row.childStarts);
    EXPECT_EQ(run.output.find("No room to start") != std::string::npos, row.childStarts) << run.output;
    std::vector<std::string> expected = {"local\n", "5\n"};
    for (const char* name : {"step", "Step_2", "Other_5", "Other_3", "CleanUp_0"}) {
      for (const char* line : {name, "7", "5", "5"}) expected.push_back(std::string(line) + "\n");
    }
    std::string missing;
    EXPECT_TRUE(InOrder(run.output, expected, &missing)) << "not found in order: " << missing << "\n"
                                                         << run.output;
    for (const char* fault : {"ERROR!!!", "not set before reading", "runtime error"})
      EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << "\n" << run.output;
  }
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
