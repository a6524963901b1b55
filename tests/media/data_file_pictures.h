#pragma once
// The game data file's pictures read as the runner reads them at start-up:
// the texture-page entries (TPAG), the pages made into textures (TXTR) and
// the sprites (SPRT), in that order, from the file's own chunks, on a
// started renderer. Shared by the media tests and the models benchmark, so
// it uses no test framework.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/images/texture_page.h"
#include "shell/data/game_header.h"
#include "shell/data/gamedata_container.h"
#include "shell/data/texture_pages.h"

// The file's bytes: the image stays the pages' and sprites' source, so the
// caller keeps it while they are in use.
inline std::vector<uint8_t> DataFile_Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// False, with the chunk and the reader's reason, when a chunk is missing or
// refused.
inline bool DataFile_LoadPictures(std::vector<uint8_t>& image, std::string* error) {
  gamedata::Chunk gen8{}, tpag{}, txtr{}, sprt{};
  const gamedata::ContainerInfo info = gamedata::Container_Walk(image, [&](const gamedata::Chunk& c) {
    if (c.tag == gamedata::ChunkTag("GEN8")) gen8 = c;
    if (c.tag == gamedata::ChunkTag("TPAG")) tpag = c;
    if (c.tag == gamedata::ChunkTag("TXTR")) txtr = c;
    if (c.tag == gamedata::ChunkTag("SPRT")) sprt = c;
  });
  if (info.error != gamedata::ContainerError::None || !gen8.data || !tpag.data || !txtr.data || !sprt.data) {
    *error = "not a game data file with a header, pages and sprites";
    return false;
  }
  GameHeader header;
  std::string why;
  auto fail = [&](const char* chunk) {
    *error = std::string(chunk) + ": " + why;
    return false;
  };
  if (!GEN8_ReadHeader(image, gen8.offset + 8, gen8.size, false, &header, &why)) return fail("GEN8");
  if (!TPageEntry_RegisterList(image.data(), image.size(), tpag.offset + 8, tpag.size, &why))
    return fail("TPAG");
  GR_Texture_SetGameDataImage(image.data(), image.size());
  if (!TXTR_Load(image, txtr.offset + 8, txtr.size, tpag.offset + 8, &why)) return fail("TXTR");
  if (!Sprite_LoadChunk(image.data(), image.size(), sprt.offset + 8, sprt.size, header.majorVersion, &why))
    return fail("SPRT");
  return true;
}

// Lets go of what DataFile_LoadPictures made.
inline void DataFile_ForgetPictures() {
  Sprite_ResetTable();
  TPageEntry_ForgetAll();
  TexturePage_Ids().clear();
  GR_Texture_FreeAll();
  GR_Texture_SetGameDataImage(nullptr, 0);
}
