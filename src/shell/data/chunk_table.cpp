// The chunk table of the second walk. Chunks whose subsystem is not built
// yet keep their place in the table and are skipped with one line on the
// debug console, so that they are never taken for unknown tags.
#include "shell/data/chunk_table.h"

#include <string>

#include "audio/sound_table.h"
#include "core/code/builtin_table.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "draw/graphics/background.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/font.h"
#include "draw/textures/texture_groups.h"
#include "draw/textures/texture_table.h"
#include "effects/effect_info.h"
#include "gfx/display/window.h"
#include "gfx/images/embedded_images.h"
#include "gfx/images/texture.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/shader.h"
#include "particles/particle_assets.h"
#include "particles/particle_draw.h"
#include "sequence/anim_curve.h"
#include "sequence/sequence_load.h"
#include "sequence/sequence_room.h"
#include "shell/data/code_fixup.h"
#include "shell/data/code_references.h"
#include "shell/data/game_data.h"
#include "shell/data/game_header.h"
#include "shell/data/game_image.h"
#include "shell/data/game_options.h"
#include "shell/data/language.h"
#include "shell/data/tag_store.h"
#include "shell/data/texture_pages.h"
#include "shell/loop/command_line.h"
#include "world/motion/path_table.h"
#include "world/object.h"
#include "world/rooms/room_table.h"
#include "world/timelines/timeline.h"

namespace {

using gamedata::ChunkTag;

bool Damaged(ChunkContext& c, const std::string& why) {
  std::string text = "Damaged chunk " + std::string(c.chunk.name) + ": " + why;
  GameData_SetError(text);
  DebugConsole->Output("%s\n", text.c_str());
  return false;
}

bool Skip(ChunkContext&) {
  return true;
}

[[maybe_unused]] bool NotYet(ChunkContext& c) {
  DebugConsole->Output("%s: no reader for this chunk yet, skipped\n", c.chunk.name);
  return true;
}

bool ReadHeader(ChunkContext& c) {
  std::string error;
  GameHeader& h = Game_Header();
  if (!GEN8_Load(c.image, c.DataOffset(), c.chunk.size, Runner_Options().inAWindow, &h, &error))
    return Damaged(c, error);
  Room_SetOrder(h.roomOrder);
  Room_SetInstanceIdCounter(h.lastInstanceId);
  Room_SetTileIdCounter(h.lastTileId);
  return true;
}

// The window colour goes to the window background at once.
bool ReadOptions(ChunkContext& c) {
  std::string error;
  GameOptions& options = Game_Options();
  if (!OPTN_Load(c.image, c.DataOffset(), c.chunk.size, Game_Header().version, Runner_Options().inAWindow,
                 &options, &error))
    return Damaged(c, error);
  Options_Apply(options);
  GR_Window_SetColour(options.windowColour);
  return true;
}

bool ReadCodeList(ChunkContext& c, std::vector<int32_t>* out) {
  if (!Script_ReadCodeList(c.chunk.data, c.chunk.size, out))
    return Damaged(c, "the list runs past the chunk");
  return true;
}

bool ReadGlobalScripts(ChunkContext& c) {
  GameData& data = Game_Data();
  if (!ReadCodeList(c, &data.globalScripts)) return false;
  Script_SetGlobalScripts(data.globalScripts);
  return true;
}

bool ReadGameEndScripts(ChunkContext& c) {
  GameData& data = Game_Data();
  if (!ReadCodeList(c, &data.gameEndScripts)) return false;
  Script_SetGameEndScripts(data.gameEndScripts);
  return true;
}

bool KeepTexturePages(ChunkContext& c) {
  Game_Data().texturePageList = c.DataOffset();
  // Scripts may hand these entries back as texture values: only registered
  // ones are ever read through such a value.
  std::string error;
  if (!TPageEntry_RegisterList(c.image.data(), c.image.size(), c.DataOffset(), c.chunk.size, &error))
    return Damaged(c, error);
  return true;
}

bool ReadEmbeddedImages(ChunkContext& c) {
  if (!EMBI_Load(c.image.data(), c.image.size(), c.DataOffset(), c.chunk.size))
    return Damaged(c, "another version, or an image outside the file");
  // No other chunk adds embedded images, so the fallback is known now.
  EmbeddedImage_FindFallback();
  Particle_FindShapeImages();
  return true;
}

bool ReadTexturePages(ChunkContext& c) {
  std::string error;
  // Stored page data inside the game image belongs to the file, never to a texture.
  GR_Texture_SetGameDataImage(c.image.data(), c.image.size());
  if (!TXTR_Load(c.image, c.DataOffset(), c.chunk.size, Game_Data().texturePageList, &error))
    return Damaged(c, error);
  return true;
}

bool ReadTextureGroups(ChunkContext& c) {
  std::string error;
  if (!TGIN_Load(c.image.data(), c.image.size(), c.DataOffset(), c.chunk.size, &error))
    return Damaged(c, error);
  return true;
}

bool ReadFeatures(ChunkContext& c) {
  std::vector<const char*>& features = Game_Data().features;
  features.clear();
  uint32_t count = 0;
  Image_U32(c.image, c.DataOffset(), &count);
  if (c.chunk.size < 4 || count > (c.chunk.size - 4) / 4) return Damaged(c, "the list runs past the chunk");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    Image_U32(c.image, c.DataOffset() + 4 + 4 * size_t{i}, &offset);
    const char* text = Image_Text(c.image, offset);
    if (!text) return Damaged(c, "a feature names no text inside the file");
    features.push_back(text);
  }
  return true;
}

bool ReportNineSlice(ChunkContext&) {
  DebugConsole->Output("Nine-slice resource type not handled yet\n");
  return true;
}

bool FixCode(ChunkContext& c) {
  std::string error;
  if (!CODE_FixUp(c.image, c.DataOffset(), c.chunk.size, Game_Header().version, &error))
    return Damaged(c, error);
  return true;
}

bool FUNC_Load(ChunkContext& c) {
  bool newLayout = Game_Header().NewLayouts();
  ChunkSpan chunk{c.DataOffset(), c.chunk.size};
  std::string error;
  auto resolve = [](const char* name, int32_t* id) { return Code_Function_Find(name, id); };
  if (!FUNC_ResolveChains(c.image, chunk, newLayout, resolve, &error)) {
    GameData_SetError(error);
    DebugConsole->Output("%s", error.c_str());
    return false;
  }
  if (!newLayout) return true;
  size_t locals = FUNC_LocalsOffset(c.image, chunk, newLayout);
  size_t end = chunk.offset + chunk.size;
  if (locals < end &&
      !Code_Variable_LoadLocals(c.image.data() + locals, end - locals, c.image.data(), c.image.size()))
    return Damaged(c, "the code-locals table runs past the chunk");
  return true;
}

bool ReadObjects(ChunkContext& c) {
  if (!Object_LoadAll(c.image, c.DataOffset(), c.chunk.size))
    return Damaged(c, "an object entry is unreadable");
  return true;
}

bool ReadLanguages(ChunkContext& c) {
  std::string error;
  if (!LANG_Load(c.image, c.DataOffset(), c.chunk.size, &Language_Tables(), &error)) return Damaged(c, error);
  return true;
}

bool ReadPaths(ChunkContext& c) {
  if (!Path_Load(c.image, c.DataOffset(), c.chunk.size)) return Damaged(c, "a path entry is unreadable");
  return true;
}

bool ReadRooms(ChunkContext& c) {
  const GameHeader& h = Game_Header();
  RoomLoadSettings settings{h.version, h.NewFormatGame(), h.gameSpeed};
  std::string error;
  if (!Room_LoadAll(c.image, c.DataOffset(), c.chunk.size, settings, &error)) return Damaged(c, error);
  return true;
}

bool ReadBackgrounds(ChunkContext& c) {
  std::string error;
  if (!Background_Load(c.image.data(), c.image.size(), c.DataOffset(), c.chunk.size,
                       Game_Header().NewFormatGame(), &error))
    return Damaged(c, error);
  return true;
}

bool ReadFonts(ChunkContext& c) {
  std::string error;
  if (!Font_Load(c.image.data(), c.image.size(), c.DataOffset(), c.chunk.size, Game_Header().version, &error))
    return Damaged(c, error);
  return true;
}

bool ReadScripts(ChunkContext& c) {
  if (!Script_Load(c.chunk.data, c.chunk.size, c.image.data(), c.image.size()))
    return Damaged(c, "a script entry lies outside the file");
  return true;
}

bool ReadSprites(ChunkContext& c) {
  std::string error;
  if (!Sprite_LoadChunk(c.image.data(), c.image.size(), c.DataOffset(), c.chunk.size,
                        Game_Header().majorVersion, &error) ||
      !Sequence_LoadSpriteSequences(c.image, &error))
    return Damaged(c, error);
  return true;
}

// The readers that take the image, the chunk's data offset and size.
using SpanChunkLoad = bool (*)(std::span<const uint8_t>, size_t, size_t, std::string*);

bool ReadSpanChunk(ChunkContext& c, SpanChunkLoad load) {
  std::string error;
  if (!load(c.image, c.DataOffset(), c.chunk.size, &error)) return Damaged(c, error);
  return true;
}

bool ReadSounds(ChunkContext& c) {
  return ReadSpanChunk(c, Sound_LoadAll);
}
bool ReadAudioData(ChunkContext& c) {
  return ReadSpanChunk(c, AudioData_LoadAll);
}
bool ReadAudioGroups(ChunkContext& c) {
  return ReadSpanChunk(c, AudioGroup_LoadAll);
}

// Shader names and blocks are read in place in the game data image.
bool ReadShaders(ChunkContext& c) {
  if (!SHDR_Load(c.image, c.DataOffset(), c.chunk.size))
    return Damaged(c, "a shader entry lies outside the chunk");
  return true;
}

bool ReadEffects(ChunkContext& c) {
  std::string error;
  if (!FEDS_Load(c.image, c.DataOffset(), c.chunk.size, &error)) return Damaged(c, error);
  return true;
}

// A TAGS chunk of another version leaves the store empty and the load goes on.
bool ReadTags(ChunkContext& c) {
  std::string damage;
  if (!TagStore_Load(c.image, c.DataOffset(), c.chunk.size, &damage) && !damage.empty())
    return Damaged(c, damage);
  return true;
}

bool ReadParticleSystems(ChunkContext& c) {
  return ReadSpanChunk(c, PSYS_Load);
}
bool ReadParticleEmitters(ChunkContext& c) {
  return ReadSpanChunk(c, PSEM_Load);
}
bool ReadTimelines(ChunkContext& c) {
  return ReadSpanChunk(c, TimeLine_Load);
}
bool ReadAnimCurves(ChunkContext& c) {
  return ReadSpanChunk(c, AnimCurve_Load);
}
bool ReadSequences(ChunkContext& c) {
  return ReadSpanChunk(c, Sequence_LoadChunk);
}

struct ChunkRow {
  uint32_t tag;
  ChunkReader read;
};

const ChunkRow kChunks[] = {
    {ChunkTag("GEN8"), ReadHeader},
    {ChunkTag("OPTN"), ReadOptions},
    {ChunkTag("LANG"), ReadLanguages},
    {ChunkTag("EXTN"), Skip},
    {ChunkTag("STRG"), Skip},
    {ChunkTag("VARI"), Skip},
    {ChunkTag("DAFL"), Skip},
    {ChunkTag("HELP"), Skip},
    {ChunkTag("RASP"), Skip},
    {ChunkTag("PSPS"), Skip},
    {ChunkTag("STAT"), Skip},
    {ChunkTag("GLOB"), ReadGlobalScripts},
    {ChunkTag("TQEN"), ReadGameEndScripts},
    {ChunkTag("TPAG"), KeepTexturePages},
    {ChunkTag("FEAT"), ReadFeatures},
    {ChunkTag("NINE"), ReportNineSlice},
    {ChunkTag("CODE"), FixCode},
    {ChunkTag("FUNC"), FUNC_Load},
    {ChunkTag("TXTR"), ReadTexturePages},
    {ChunkTag("ROOM"), ReadRooms},
    {ChunkTag("TAGS"), ReadTags},
    {ChunkTag("OBJT"), ReadObjects},
    {ChunkTag("PATH"), ReadPaths},
    {ChunkTag("SCPT"), ReadScripts},
    {ChunkTag("SPRT"), ReadSprites},
    {ChunkTag("BGND"), ReadBackgrounds},
    {ChunkTag("FONT"), ReadFonts},
    {ChunkTag("TGIN"), ReadTextureGroups},
    {ChunkTag("SHDR"), ReadShaders},
    {ChunkTag("FEDS"), ReadEffects},
    {ChunkTag("EMBI"), ReadEmbeddedImages},
    {ChunkTag("SOND"), ReadSounds},
    {ChunkTag("AUDO"), ReadAudioData},
    {ChunkTag("AGRP"), ReadAudioGroups},
    {ChunkTag("TMLN"), ReadTimelines},
    {ChunkTag("SEQN"), ReadSequences},
    {ChunkTag("ACRV"), ReadAnimCurves},
    {ChunkTag("PSYS"), ReadParticleSystems},
    {ChunkTag("PSEM"), ReadParticleEmitters},
};

}  // namespace

ChunkReader Chunk_FindReader(uint32_t tag) {
  for (const ChunkRow& row : kChunks)
    if (row.tag == tag) return row.read;
  return nullptr;
}
