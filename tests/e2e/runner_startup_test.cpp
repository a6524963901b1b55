// Whole runs of the runner on small data files made with the writer: the
// start-up texts in their order, missing and damaged files, the chunk table's
// unknown and empty chunks, and byte code run by the global scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "runner_process.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/code/debug_chunks.h"
#include "shell/writer/code/script_chunk.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/container/list_chunks.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/path_chunk.h"

namespace {

using datafile::Asm;
using datafile::VmType;

struct GameDef {
  uint8_t version = 17;
  std::vector<datafile::CodeEntryDef> code;
  std::vector<int32_t> globalScripts;
  int objects = 1;
  int paths = 0;
  // Extra chunks written after the others: tag and payload size.
  std::vector<std::pair<std::string, uint32_t>> extraChunks;
};

datafile::CodeEntryDef Entry(Asm& a) {
  datafile::CodeEntryDef e;
  e.name = "tql_GlobalScript_setup";
  e.code = a.Finish();
  return e;
}

// The global script: calls object_add `adds` times and stores each new
// index in the global variable "made".
datafile::CodeEntryDef GlobalScript(int adds, const char* function = "object_add") {
  Asm a;
  for (int i = 0; i < adds; ++i) a.Call(function, 0).PopVar(datafile::vmscope::kGlobal, "made");
  a.Exit();
  return Entry(a);
}

// The same, storing into "made0", "made1" ... (an older variable chunk
// needs three names before it resolves any).
datafile::CodeEntryDef GlobalScriptOfThreeVariables() {
  Asm a;
  for (int i = 0; i < 3; ++i)
    a.Call("object_add", 0).PopVar(datafile::vmscope::kGlobal, "made" + std::to_string(i));
  a.Exit();
  return Entry(a);
}

// Adds an object when path 0 exists.
datafile::CodeEntryDef GlobalScriptTestingPathZero() {
  Asm a;
  Asm::Label skip = a.NewLabel();
  a.PushI(0).Conv(VmType::I, VmType::V).Call("path_exists", 1).Conv(VmType::V, VmType::B).Bf(skip);
  a.Call("object_add", 0).PopVar(datafile::vmscope::kGlobal, "made");
  a.Bind(skip);
  a.Exit();
  return Entry(a);
}

std::vector<uint8_t> WriteGame(const GameDef& def) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "e2e";
  header.version = def.version;
  datafile::WriteGEN8(w, header);
  const uint8_t kVersion = def.version;
  datafile::CodeReferences refs = datafile::WriteCODE(w, def.code, kVersion);
  datafile::VariableCounts counts;
  counts.globals = static_cast<int32_t>(refs.variables.size());
  datafile::WriteVARI(w, counts, refs.variables, kVersion);
  datafile::WriteFUNC(w, refs.functions, {}, kVersion);
  std::vector<std::optional<datafile::ScriptDef>> scripts;
  for (size_t i = 0; i < def.code.size(); ++i)
    scripts.push_back(datafile::ScriptDef{def.code[i].name, static_cast<int32_t>(i)});
  datafile::WriteSCPT(w, scripts);
  datafile::WriteGLOB(w, def.globalScripts);
  std::vector<std::optional<datafile::ObjectDef>> objects;
  for (int i = 0; i < def.objects; ++i) {
    datafile::ObjectDef o;
    o.name = "obj_" + std::to_string(i);
    objects.push_back(o);
  }
  datafile::WriteOBJT(w, objects, kVersion);
  if (def.paths) {
    std::vector<std::optional<datafile::PathDef>> paths;
    for (int i = 0; i < def.paths; ++i) {
      datafile::PathDef path;
      path.name = "path_" + std::to_string(i);
      path.points = {{0, 0, 100}, {64, 0, 100}};
      paths.push_back(path);
    }
    datafile::WritePATH(w, paths);
  }
  for (const auto& [tag, size] : def.extraChunks) {
    w.BeginChunk(tag);
    w.Zeros(size);
    w.EndChunk();
  }
  return w.Finish();
}

GameDef PlainGame() {
  GameDef def;
  def.code.push_back(GlobalScript(0));
  def.globalScripts = {0};
  return def;
}

void ExpectInOrder(const RunnerRun& run, const std::vector<std::string>& texts) {
  std::string missing;
  EXPECT_TRUE(InOrder(run.output, texts, &missing)) << "not found in order: " << missing << "\n"
                                                    << run.output;
}

TEST(RunnerStartUp, PrintsItsProgressInOrderAndExitsCleanly) {
  RunnerRun run = Runner_RunGame(WriteGame(PlainGame()));
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectInOrder(
      run, {"Create Error Form\n",
            "*     Kestrel Games Runner v2023.8(0)[r145]    *\n",
            "RunnerLoadGame: ",
            "Reading File ",
            "IFF wad found\n",
            "Get Resolution\n",
            "Get Header Information\n",
            "InitTQLFunctions\n",
            "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc.."
            "Time..DS..Sound..Physics..Gamepad..Buffers..Networking..Shaders..Kestrel..Multiplayer..Fini\n",
            "Code_Load()\n",
            "VARI_Load()\n",
            "Create Window\n",
            "Init Graphics\n",
            "GR_D3D_Init()\n",
            "Background_InitTextures()\n",
            "Sprite_InitTextures()\n",
            "IO Init\n",
            "Process Messages\n",
            "Splash!\n",
            "Start Frame\n",
            "Part Create Textures\n",
            "Debug Init Remote Interface\n",
            "VM Init\n",
            "Create Load Form\n",
            "Do The Work\n",
            "LoadGameData()\n",
            "initialise everything! ",
            "Process Chunk: GEN8   ",
            "Process Chunk: CODE   ",
            "Process Chunk: OBJT   ",
            "Variable_Global_Init()\n",
            "PrepareGame()\n",
            "Audio_Init()\n",
            "Game_Prepare()\n",
            "Script_Prepare() \n",
            "TimeLine_Prepare() \n",
            "Object_Prepare() \n",
            "Room_Prepare() \n",
            "Finished PrepareGame() \n",
            "Run_Start\n",
            "About to startroom\n",
            "No room to start, the game ends\n",
            "Total memory used = ",
            "Peak memory used = ",
            "Entering main loop.\n",
            "Script_Free called"});
  EXPECT_EQ(run.output.find("unknown Chunk"), std::string::npos);
}

TEST(RunnerStartUp, TraceTextsNeedDebugOutput) {
  std::string path = Runner_WriteFile("data.win", WriteGame(PlainGame()));
  RunnerRun run = Runner_Run({"-game", path});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Get Resolution\n"), std::string::npos);
  ExpectInOrder(run, {"Variable_Global_Init()\n", "PrepareGame()\n", "Finished PrepareGame() \n"});
}

TEST(RunnerStartUp, MissingGameFileShowsTheMessageAndExitsWithOne) {
  std::string path = Runner_TestFolder() + "/no-such-game.win";
  RunnerRun run = Runner_Run({"-game", path});
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectInOrder(run, {"FAILED to load File " + path, "Unable to find game!!: " + path});
  EXPECT_EQ(run.output.find("LoadGameData()"), std::string::npos);
}

// Whatever names a folder is no game data file: a clear message and status
// 1, never an abort on the read.
TEST(RunnerStartUp, AFolderAsTheGameIsNotAGameDataFile) {
  const std::string folder = Runner_TestFolder();
  const std::string file = Runner_WriteFile("data.win", WriteGame(PlainGame()));
  for (const std::string& path : {folder, folder + "/", folder + "/.", file + "/"}) {
    RunnerRun run = Runner_Run({"-game", path});
    EXPECT_EQ(run.status, 1) << path << "\n" << run.output;
    EXPECT_NE(run.output.find("not a game data file: " + path.substr(0, folder.size())), std::string::npos)
        << path << "\n"
        << run.output;
    EXPECT_EQ(run.output.find("Error!"), std::string::npos) << path << "\n" << run.output;
    EXPECT_EQ(run.output.find("LoadGameData()"), std::string::npos) << path << "\n" << run.output;
  }
}

// A file that is not a container says so, with both sizes as written (an
// unsigned size field is never shown negative); a truncated one says it is
// damaged. Neither prints a refusal about the gamepad mappings file that no
// one asked to read.
TEST(RunnerStartUp, ASizeThatDisagreesSaysDamagedOrNotADataFile) {
  std::vector<uint8_t> random(3000);
  uint32_t state = 12345;
  for (uint8_t& b : random) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  random[4] = random[5] = random[6] = random[7] = 0xF0;  // a size field above 2^31
  std::vector<uint8_t> game = WriteGame(PlainGame());
  std::vector<uint8_t> truncated(game.begin(), game.begin() + static_cast<long>(game.size() / 2));
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    std::string message;
  } cases[] = {
      {"random", random, "not a game data file: "},
      {"truncated", truncated, "is damaged: it is cut short or has bytes added"},
  };
  for (const Case& c : cases) {
    RunnerRun run = Runner_RunGame(c.image);
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.output;
    ExpectInOrder(run, {"Error attempting to load wad file with unexpected size ", c.message,
                        "Failed to load the game\n"});
    const size_t line = run.output.find("unexpected size");
    const std::string sizes = run.output.substr(line, run.output.find('\n', line) - line);
    EXPECT_EQ(sizes.find('-'), std::string::npos) << c.name << ": " << sizes;
    EXPECT_EQ(run.output.find("gamecontrollerdb"), std::string::npos) << c.name << "\n" << run.output;
  }
}

// No window can be made without a video driver: start-up stops there.
TEST(RunnerStartUp, AWindowThatCannotBeMadeStopsStartUpWithStatusOne) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  std::string saved = driver ? driver : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  RunnerRun run = Runner_RunGame(WriteGame(PlainGame()));
  if (driver)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectInOrder(run, {"Create Window\n", "Failed to create mainwindow\n", "Init Graphics\n"});
  EXPECT_EQ(run.output.find("IO Init"), std::string::npos);
  EXPECT_EQ(run.output.find("PrepareGame()"), std::string::npos);
}

TEST(RunnerStartUp, HeadlessWithoutAGameFileExitsWithOne) {
  RunnerRun run = Runner_Run({"-headless"});
  EXPECT_EQ(run.status, 1) << run.output;
}

std::vector<uint8_t> Patched(std::vector<uint8_t> image, size_t at, uint32_t value) {
  std::memcpy(image.data() + at, &value, 4);
  return image;
}

// Offset of the first chunk with the tag (its tag word).
size_t ChunkAt(const std::vector<uint8_t>& image, const char* tag) {
  const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(image, tag);
  return chunk ? chunk->at : 0;
}

struct DamageCase {
  const char* name;
  std::vector<uint8_t> (*damage)(std::vector<uint8_t> image);
  const char* message;
};

const DamageCase kDamage[] = {
    {"Truncated",
     [](std::vector<uint8_t> i) { return std::vector<uint8_t>(i.begin(), i.begin() + i.size() / 2); },
     "Error attempting to load wad file with unexpected size"},
    {"Empty", [](std::vector<uint8_t>) { return std::vector<uint8_t>{}; }, "is too small for a container"},
    {"ChunkPastTheEnd",
     [](std::vector<uint8_t> i) { return Patched(i, ChunkAt(i, "OBJT") + 4, 0x7FFFFFF0u); },
     "Damaged game data file"},
    {"HeaderTextOutside",
     [](std::vector<uint8_t> i) { return Patched(i, ChunkAt(i, "GEN8") + 8 + 40, 0x7FFFFFFFu); },
     "a text of the header chunk lies outside the file"},
    {"FunctionChainOutside",
     [](std::vector<uint8_t> i) { return Patched(i, ChunkAt(i, "FUNC") + 8 + 4 + 8, 0xFFFFFF00u); },
     "Damaged function reference chain of object_add"},
    {"VariableChainOutside",
     [](std::vector<uint8_t> i) { return Patched(i, ChunkAt(i, "VARI") + 8 + 12 + 16, 0x7FFFFF00u); },
     "Damaged variable reference chain of made"},
    {"ScriptTableOutside",
     [](std::vector<uint8_t> i) { return Patched(i, ChunkAt(i, "SCPT") + 8, 0x40000000u); },
     "Damaged chunk SCPT"},
};

class RunnerDamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(RunnerDamagedFile, GivesAClearErrorAndExitsWithOne) {
  GameDef def = PlainGame();
  def.code[0] = GlobalScript(1);
  RunnerRun run = Runner_RunGame(GetParam().damage(WriteGame(def)));
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectInOrder(run, {GetParam().message, "Failed to load the game\n"});
  EXPECT_EQ(run.output.find("PrepareGame()"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerDamagedFile, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerChunks, AnUnknownTagFailsTheLoadAfterTheOtherChunks) {
  GameDef def = PlainGame();
  def.extraChunks = {{"ZZZZ", 4}, {"NOPE", 8}};
  RunnerRun run = Runner_RunGame(WriteGame(def));
  EXPECT_EQ(run.status, 1) << run.output;
  // The tag word is the four letters read as a little-endian number.
  ExpectInOrder(run, {"Process Chunk: OBJT", "unknown Chunk ZZZZ:1515870810\n",
                      "unknown Chunk NOPE:1162891086\n", "Failed to load the game\n"});
  EXPECT_EQ(run.output.find("PrepareGame()"), std::string::npos);
}

TEST(RunnerChunks, ZeroSizeChunksAreSkippedWhateverTheirTag) {
  GameDef def = PlainGame();
  def.extraChunks = {{"ZZZZ", 0}, {"ROOM", 0}};
  RunnerRun run = Runner_RunGame(WriteGame(def));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("ZZZZ"), std::string::npos);
  EXPECT_EQ(run.output.find("Process Chunk: ROOM"), std::string::npos);
}

TEST(RunnerChunks, ChunksOfSubsystemsNotBuiltYetAreSkippedNotUnknown) {
  GameDef def = PlainGame();
  def.extraChunks = {{"TMLN", 4}, {"SEQN", 8}, {"DAFL", 4}};
  RunnerRun run = Runner_RunGame(WriteGame(def));
  EXPECT_EQ(run.status, 0) << run.output;
  // Empty timeline and sequence chunks (count 0) are read like any other.
  ExpectInOrder(run, {"Process Chunk: TMLN", "Process Chunk: SEQN"});
  EXPECT_EQ(run.output.find("TMLN: no reader"), std::string::npos);
  EXPECT_EQ(run.output.find("SEQN: no reader"), std::string::npos);
  EXPECT_EQ(run.output.find("unknown Chunk"), std::string::npos);
  EXPECT_EQ(run.output.find("DAFL: no reader"), std::string::npos);
}

TEST(RunnerChunks, BackgroundsAreReadAndADamagedListFailsTheLoad) {
  GameDef def = PlainGame();
  def.extraChunks = {{"BGND", 4}};
  const std::vector<uint8_t> image = WriteGame(def);
  RunnerRun run = Runner_RunGame(image);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("BGND: no reader"), std::string::npos);
  // Five entries announced in a chunk with room for none.
  run = Runner_RunGame(Patched(image, ChunkAt(image, "BGND") + 8, 5));
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectInOrder(run, {"Damaged chunk BGND", "Failed to load the game\n"});
}

TEST(RunnerChunks, ParticleChunksAreReadAndADamagedOneFailsTheLoad) {
  GameDef def = PlainGame();
  def.extraChunks = {{"PSEM", 8}, {"PSYS", 8}};  // an unread word, no records
  const std::vector<uint8_t> image = WriteGame(def);
  RunnerRun run = Runner_RunGame(image);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("PSEM: no reader"), std::string::npos);
  EXPECT_EQ(run.output.find("PSYS: no reader"), std::string::npos);
  run = Runner_RunGame(Patched(image, ChunkAt(image, "PSEM") + 12, 5));
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectInOrder(run,
                {"Damaged chunk PSEM: the record count runs past the chunk", "Failed to load the game\n"});
}

TEST(RunnerChunks, TextureGroupsAreReadAndADamagedListFailsTheLoad) {
  GameDef def = PlainGame();
  def.extraChunks = {{"TGIN", 8}};  // version 0, no groups
  const std::vector<uint8_t> image = WriteGame(def);
  RunnerRun run = Runner_RunGame(image);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("TGIN: no reader"), std::string::npos);
  run = Runner_RunGame(Patched(image, ChunkAt(image, "TGIN") + 12, 5));
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectInOrder(run, {"Damaged chunk TGIN: the group list runs past the chunk", "Failed to load the game\n"});
}

TEST(RunnerChunks, SpritesAreReadAndADamagedListFailsTheLoad) {
  GameDef def = PlainGame();
  def.extraChunks = {{"SPRT", 4}};
  const std::vector<uint8_t> image = WriteGame(def);
  RunnerRun run = Runner_RunGame(image);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("SPRT: no reader"), std::string::npos);
  run = Runner_RunGame(Patched(image, ChunkAt(image, "SPRT") + 8, 5));
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectInOrder(run,
                {"Damaged chunk SPRT: the sprite list runs past the chunk", "Failed to load the game\n"});
}

TEST(RunnerScripts, GlobalScriptByteCodeRunsDuringPreparation) {
  GameDef def = PlainGame();
  def.code[0] = GlobalScript(2);
  RunnerRun run = Runner_RunGame(WriteGame(def));
  EXPECT_EQ(run.status, 0) << run.output;
  // The data file's object and the loader's internal one, and two made by
  // the global script.
  ExpectInOrder(run, {"Script_Prepare() \n", "Object_Prepare() \n", "Preparing 4 objects:\n"});
}

TEST(RunnerScripts, OldExecReportsSuccessWithoutRunningCode) {
  GameDef def = PlainGame();
  def.code[0] = GlobalScript(2);
  RunnerRun run = Runner_RunGame(WriteGame(def), {"-oldexec"});
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectInOrder(run, {"Object_Prepare() \n", "Preparing 2 objects:\n"});
}

TEST(RunnerScripts, AnUnknownFunctionNameFailsTheLoad) {
  GameDef def = PlainGame();
  def.code[0] = GlobalScript(1, "no_such_function");
  RunnerRun run = Runner_RunGame(WriteGame(def));
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectInOrder(run, {"Unable to find function no_such_function\n", "Failed to load the game\n"});
}

}  // namespace

namespace {

TEST(RunnerScripts, OlderFormatByteCodeIsTranslatedAndRuns) {
  GameDef def = PlainGame();
  def.version = 14;
  def.code[0] = GlobalScriptOfThreeVariables();
  RunnerRun run = Runner_RunGame(WriteGame(def));
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectInOrder(run, {"Script_Prepare() \n", "Object_Prepare() \n", "Preparing 5 objects:\n"});
}

TEST(RunnerChunks, PathsAreReadBeforeTheGlobalScriptsRun) {
  for (int paths : {0, 1}) {
    GameDef def = PlainGame();
    def.paths = paths;
    def.code[0] = GlobalScriptTestingPathZero();
    RunnerRun run = Runner_RunGame(WriteGame(def));
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run, {"Object_Prepare() \n", paths ? "Preparing 3 objects:\n" : "Preparing 2 objects:\n"});
  }
}

}  // namespace

namespace {

std::vector<uint8_t> DebugFileForOneEntry() {
  datafile::DataWriter w;
  std::vector<std::optional<datafile::CodeDebugDef>> records = {
      datafile::CodeDebugDef{{{0, 0}}, "made = object_add();"}};
  datafile::WriteDBGI(w, records);
  return w.Finish();
}

TEST(RunnerDebugFile, IsReadBesideTheGameAndADamagedOneIsIgnored) {
  for (bool damaged : {false, true}) {
    std::vector<uint8_t> debug = DebugFileForOneEntry();
    if (damaged) debug.resize(debug.size() - 3);
    Runner_WriteFile("data.kkdebug", debug);
    GameDef def = PlainGame();
    def.code[0] = GlobalScript(1);
    RunnerRun run = Runner_RunGame(WriteGame(def));
    EXPECT_EQ(run.status, 0) << run.output;
    if (damaged) {
      ExpectInOrder(run,
                    {"The debug-information file is damaged and is not used\n", "Preparing 3 objects:\n"});
    } else {
      ExpectInOrder(
          run, {"RUD Game launching", "Process Chunk: DBGI   ", "Reading File", "Preparing 3 objects:\n"});
    }
  }
}

}  // namespace

namespace {

TEST(RunnerScripts, AScriptErrorInAGlobalScriptNeverCrashesTheRunner) {
  Asm a;
  a.PushS("not an object").Conv(VmType::S, VmType::V).Call("object_get_name", 1);
  a.PopVar(datafile::vmscope::kGlobal, "made").Exit();
  GameDef def = PlainGame();
  def.code[0] = Entry(a);
  RunnerRun run = Runner_RunGame(WriteGame(def), {"-headless"});
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectInOrder(run, {"Script_Prepare() \n", "object_get_name", "Script_Free called"});
  EXPECT_EQ(run.output.find("Finished PrepareGame()"), std::string::npos);
}

}  // namespace

namespace {

TEST(RunnerStartUp, OutputAndDebugOutputFilesReceiveTheirConsoles) {
  std::string path = Runner_WriteFile("data.win", WriteGame(PlainGame()));
  std::string out = Runner_TestFolder() + "/out.txt", debug = Runner_TestFolder() + "/debug.txt";
  RunnerRun run = Runner_Run({"-game", path, "-output", out, "-debugoutput", debug});
  EXPECT_EQ(run.status, 0) << run.output;
  std::string outText = Runner_ReadFile(out), debugText = Runner_ReadFile(debug);
  EXPECT_NE(outText.find("PrepareGame()\n"), std::string::npos) << outText;
  EXPECT_EQ(outText.find("Get Resolution\n"), std::string::npos) << outText;
  EXPECT_NE(debugText.find("Get Resolution\n"), std::string::npos) << debugText;
}

}  // namespace

namespace {

std::vector<uint8_t> WithTag(std::vector<uint8_t> image, size_t at, const char* tag) {
  std::memcpy(image.data() + at, tag, 4);
  return image;
}

TEST(RunnerContainer, AnyOuterTagLoadsWhenTheSizeMatches) {
  std::vector<uint8_t> image = WithTag(WriteGame(PlainGame()), 0, "ABCD");
  RunnerRun run = Runner_RunGame(image);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("IFF wad found"), std::string::npos);
  ExpectInOrder(run, {"Get Resolution\n", "Finished PrepareGame() \n"});
}

TEST(RunnerContainer, AnOlderHeaderTagServesTheFirstWalkOnly) {
  std::vector<uint8_t> image = WriteGame(PlainGame());
  image = WithTag(image, ChunkAt(image, "GEN8"), "GEN7");
  RunnerRun run = Runner_RunGame(image);
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectInOrder(run, {"Get Header Information\n", "InitTQLFunctions\n", "LoadGameData()\n",
                      "unknown Chunk GEN7:", "Failed to load the game\n"});
}

}  // namespace

namespace {

// Adds an object when object 0 is named "obj_0": the name is a string
// constant of the byte code, read from the game's string table.
TEST(RunnerScripts, StringConstantsComeFromTheStringTable) {
  Asm a;
  Asm::Label skip = a.NewLabel();
  a.PushI(0).Conv(VmType::I, VmType::V).Call("object_get_name", 1);
  a.PushS("obj_0").Conv(VmType::S, VmType::V).Cmp(datafile::CmpKind::Equal, VmType::V, VmType::V).Bf(skip);
  a.Call("object_add", 0).PopVar(datafile::vmscope::kGlobal, "made");
  a.Bind(skip);
  a.Exit();
  GameDef def = PlainGame();
  def.code[0] = Entry(a);
  RunnerRun run = Runner_RunGame(WriteGame(def));
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectInOrder(run, {"Object_Prepare() \n", "Preparing 3 objects:\n"});
}

}  // namespace

namespace {

// The first global script ends the game: the second one never runs.
TEST(RunnerScripts, GameEndInAGlobalScriptStopsTheOnesAfterIt) {
  Asm end;
  end.Call("game_end", 0).PopVar(datafile::vmscope::kGlobal, "ended").Exit();
  GameDef def = PlainGame();
  def.code = {Entry(end), GlobalScript(1)};
  def.code[1].name = "tql_GlobalScript_second";
  def.globalScripts = {0, 1};
  RunnerRun run = Runner_RunGame(WriteGame(def));
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectInOrder(run, {"Object_Prepare() \n", "Preparing 2 objects:\n"});
}

}  // namespace

namespace {

// Two runs at once from one test (as the route plays offscreen and in an X
// window): each gets back what it printed, not the other's lines. The
// second starts once the first has reached its main loop, and ends long
// before the first's frames do.
TEST(RunnerProcess, RunsAtOnceFromOneTestKeepTheirOwnOutput) {
  const std::string folder = Runner_TestFolder(), missing = folder + "/no_such_game.win";
  auto demo = std::async(std::launch::async, [] {
    return Runner_Run({"-game", std::string(KK_GAME_DIR) + "/demo.win"}, {"KK_DEMO_STEPS=240"});
  });
  auto looping = [&folder] {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (Runner_ReadFile(entry.path().string()).find("Entering main loop") != std::string::npos) return true;
    return false;
  };
  while (demo.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready && !looping()) {
  }
  const RunnerRun lost = Runner_Run({"-game", missing});
  const RunnerRun played = demo.get();
  EXPECT_NE(lost.output.find("Unable to find game!!: " + missing), std::string::npos) << lost.output;
  EXPECT_EQ(lost.output.find("Entering main loop"), std::string::npos) << lost.output;
  EXPECT_NE(played.output.find("Entering main loop"), std::string::npos) << played.output;
  EXPECT_EQ(played.output.find("Unable to find game"), std::string::npos) << played.output;
}

}  // namespace
