// Every chunk writer together in one file, in the order the content build
// uses: the container must walk cleanly and hold each chunk once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/data/gamedata_container.h"
#include "shell/writer/assets/texture_chunks.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/code/script_chunk.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/container/language_chunk.h"
#include "shell/writer/container/list_chunks.h"
#include "shell/writer/container/options_chunk.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/path_chunk.h"

namespace {

using namespace datafile;

TEST(WholeFile, AllChunksWalkAsOneContainer) {
  DataWriter w;
  HeaderDef header;
  header.game_name = "game";
  header.room_order = {0};
  WriteGEN8(w, header);
  WriteOPTN(w, {});
  WriteLANG(w, {0, {"hello"}, {{"en", "GB", {"Hello"}}}});
  WriteTPAG(w, std::vector<TexturePageEntry>{{}});
  WriteTXTR(w, std::vector<TextureDef>{{0, 0, 1, 1, 0, {1, 2, 3}}});
  Asm script;
  script.PushS("hi").Call("show_debug_message", 1).Popz(VmType::V).Exit();
  auto refs = WriteCODE(w, std::vector<CodeEntryDef>{{"tql_Script_s", script.Finish()}}, 15);
  WriteVARI(w, {}, refs.variables, 15);
  WriteFUNC(w, refs.functions, {}, 15);
  WriteSCPT(w, std::vector<std::optional<ScriptDef>>{ScriptDef{"tql_Script_s", 0}});
  WriteGLOB(w, std::vector<int32_t>{0});
  WriteTQEN(w, {});
  std::vector<std::optional<ObjectDef>> objects(1, ObjectDef{});
  objects[0]->name = "o";
  WriteOBJT(w, objects, 15);
  std::vector<std::optional<PathDef>> paths(1, PathDef{});
  paths[0]->name = "p";
  WritePATH(w, paths);
  WriteFEAT(w, {});
  std::vector<uint8_t> image = w.Finish();

  std::string tags;
  auto info =
      gamedata::Container_Walk(image, [&](const gamedata::Chunk& c) { tags += std::string(c.name) + " "; });
  EXPECT_EQ(info.error, gamedata::ContainerError::None);
  EXPECT_EQ(tags, "GEN8 OPTN LANG TPAG TXTR CODE VARI FUNC SCPT GLOB TQEN OBJT PATH FEAT STRG ");
}

}  // namespace
