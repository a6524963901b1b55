// A whole run of the runner on a data file whose code table names the
// game's own compiled scripts: they are linked into the runner, found by
// name, and the global scripts of the math and model files run at start-up
// over the runner's builtins.
#include <gtest/gtest.h>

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
#include "shell/writer/scene/object_chunk.h"

namespace {

constexpr uint8_t kVersion = 17;

std::vector<uint8_t> GameOfCompiledScripts(const std::vector<std::string>& names,
                                           const std::vector<int32_t>& globals) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "game_code";
  header.version = kVersion;
  datafile::WriteGEN8(w, header);
  std::vector<datafile::CodeEntryDef> code;
  for (const std::string& name : names) {
    datafile::Asm a;
    a.Exit();
    datafile::CodeEntryDef e;
    e.name = name;
    e.code = a.Finish();
    code.push_back(e);
  }
  Runner_WriteCode(w, code, kVersion);
  std::vector<std::optional<datafile::ScriptDef>> scripts;
  for (size_t i = 0; i < names.size(); ++i)
    scripts.push_back(datafile::ScriptDef{names[i], static_cast<int32_t>(i)});
  datafile::WriteSCPT(w, scripts);
  datafile::WriteGLOB(w, globals);
  datafile::ObjectDef object;
  object.name = "obj_a";
  std::vector<std::optional<datafile::ObjectDef>> objects = {object};
  datafile::WriteOBJT(w, objects, kVersion);
  return w.Finish();
}

TEST(RunnerGameCode, TheLibrarysGlobalScriptsRunAtStartUp) {
  const std::vector<std::string> names = {"tql_GlobalScript_0", "tql_GlobalScript_pmf_system",
                                          "tql_GlobalScript_quaternions", "tql_GlobalScript_Utility",
                                          "tql_Script__mbuff_init"};
  RunnerRun run = Runner_RunGame(GameOfCompiledScripts(names, {0, 1, 2, 3}));
  EXPECT_EQ(run.status, 0) << run.output;
  std::string text = Runner_ReadFile(Runner_DebugFile()) + run.output;
  // Every script of the two files is there to bind: no script was left out.
  EXPECT_EQ(text.find("not built yet, not bound"), std::string::npos) << text;
  // The vertex-format builtins were found and called.
  EXPECT_EQ(text.find("builtin vertex_format"), std::string::npos) << text;
}

}  // namespace
