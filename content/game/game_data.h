#pragma once
// Writes the game's data file from its asset tables and rooms: the header,
// the sprites, sounds, fonts and shaders in their slots, the objects with
// every event bound by name to its compiled function, the rooms with their
// placed instances tied to their creation-code pieces, the script assets
// and the global scripts. Only a game the checks accept is written.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "content/game/game_rooms.h"
#include "content/game/game_tables.h"
#include "font_raster.h"
#include "shell/writer/assets/page_packer.h"
#include "shell/writer/assets/shader_chunk.h"
#include "shell/writer/code/bytecode_asm.h"

namespace gamedata {

struct BuildOptions {
  std::string fontFolder;    // where the font faces of fonts.txt stand
  std::string mediaFolder;   // where pictures and sounds named by file stand
  std::string modelsFolder;  // where the model files must stand (empty: not checked)
  // The shader slots in index order, free slots absent (shaders are compiled
  // through the GPU layer by the caller).
  std::vector<datafile::ShaderDef> shaders;
  // The runner tests' stand-ins for code that has not landed: with
  // `byteCode` set no entry keeps its compiled function's name, so the
  // runner runs the whole game as byte code, the entries named in
  // `byteCodeOf` with the code given there and every other one empty.
  bool byteCode = false;
  std::map<std::string, datafile::CodeBlob> byteCodeOf;
};

// The data file's format version.
inline constexpr uint8_t kFormat = 17;

// Checks, then writes. False, with the check's or the writer's reason and
// no image, when anything is refused.
bool Build_Game(const GameTables& tables, const std::vector<GameRoom>& rooms, const BuildOptions& options,
                std::vector<uint8_t>* image, std::string* error);

// The first room: it prepares the game and goes on.
GameRoom FirstRoom();

// The end-to-end variant: a persistent, visible obj_e2e_probe (the next free
// object index) with its create, end-step, game-end and GUI-end events, placed in the
// first room after the director.
void Add_Probe(GameTables* tables, std::vector<GameRoom>* rooms);

// An edged font's page (fonts.txt's "edged"): a black rim one texel wide
// round every stroke. Each texel's alpha becomes the most coverage of the
// 3 x 3 texels round it, its own coverage the share of white in it, so the
// colour a text is drawn in tints only the strokes and a light line keeps a
// dark edge on any ground. `image` is the raster's size.
void Font_Edge(const fontraster::Raster& raster, datafile::PackImage* image);

// The name a code entry takes when byte code stands in for its compiled
// function.
std::string ByteCodeName(const std::string& name);

}  // namespace gamedata
