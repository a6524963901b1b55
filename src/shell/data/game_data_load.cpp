// The second walk over the game data: the script runtime's tables and the
// collector come up, then every chunk goes to the reader of its tag.
#include <algorithm>
#include <cstdio>

#include "core/code/code_descriptor.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/errors/error_context.h"
#include "core/gc/collector.h"
#include "core/gc/collector_thread.h"
#include "core/gc/keep_alive.h"
#include "core/objects/struct_pool.h"
#include "core/vm/exec/vm_exec.h"
#include "draw/graphics/background.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/font.h"
#include "shell/data/chunk_table.h"
#include "shell/data/debug_info_file.h"
#include "shell/data/game_data.h"
#include "shell/data/game_options.h"
#include "shell/data/gamedata_container.h"
#include "shell/data/language.h"
#include "shell/data/texture_pages.h"
#include "shell/loop/command_line.h"
#include "world/motion/path_table.h"
#include "world/object.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_table.h"
#include "world/timelines/timeline.h"

namespace {

constexpr double kBytesToMiB = 1.0 / (1024.0 * 1024.0);

void ResetTables() {
  Path_Init();
  Script_Init();
  Object_Init();
  Room_ResetTables();
  TexturePage_Ids().clear();
  Font_Init();
  Sprite_ResetTable();
  Background_Clear();
  TimeLine_Init();
}

// The global object holds every global variable; the keep-alive container
// hangs off it so that whatever the engine keeps alive is reached from it.
void MakeGlobalObject(const GameData& data) {
  if (!Code_Variable_TablesExist()) Code_Variable_Init(0, 0);
  int32_t slots = std::max(data.globalCount, data.instanceCount);
  KKObjectBase* global = GC_AllocObject(slots, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Object_GlobalObject() = global;
  RValue container;
  RValue_SetObject(&container, ObjectContainer_Create());
  KKObjectBase_AddValue(global, "ObjectContainer", &container, 0);
  RValue_Free(&container);
}

void StartCollector(const GameData& data) {
  GC_Init();
  GC_SetLoading(true);
  GC_SetHeadless(Runner_Options().headless);
  MakeGlobalObject(data);
  GC_StartThread();
}

bool WalkChunks(std::span<uint8_t> image) {
  bool ok = true;
  gamedata::Container_Walk(image, [&](const gamedata::Chunk& c) {
    if (c.size == 0) return;
    StartupConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", c.name, c.size, c.size * kBytesToMiB);
    ChunkReader read = Chunk_FindReader(c.tag);
    if (!read) {
      DebugConsole->Output("unknown Chunk %s:%d\n", c.name, static_cast<int32_t>(c.tag));
      GameData_SetError(std::string("unknown chunk ") + c.name);
      ok = false;
      return;
    }
    ChunkContext context{image, c};
    if (!read(context)) ok = false;
  });
  return ok;
}

}  // namespace

GameData& Game_Data() {
  static GameData data;
  return data;
}

bool Runner_LoadGameData() {
  StartupConsole->Output("LoadGameData()\n");
  GameData& data = Game_Data();
  return LoadGameData(data.image);
}

// A damaged container (found by the first walk) fails the load rather than
// running a game whose tables stayed empty.
bool LoadGameData(std::span<uint8_t> image) {
  GameData& data = Game_Data();
  StartupConsole->Output("initialise everything! %p, %u\n", static_cast<void*>(image.data()),
                         static_cast<unsigned>(image.size()));
  ResetTables();
  Options_SetDefaults();
  Options_Apply(Game_Options());
  StartCollector(data);
  if (image.empty() || data.damaged) return false;
  Room_PrepareCameras();
  bool ok = WalkChunks(image);
  Font_InitSDFShaders();
  Code_ResolveCompiledNames();
  GC_SetLoading(false);
  Error_Context().gameDataLoaded = true;
  return ok;
}

void GameData_Free() {
  GameData& data = Game_Data();
  Path_FreeAll();
  // Timeline names are borrowed from the image.
  TimeLine_Free();
  Code_SetCodeEntries({});
  Code_FreeCompiledDescriptor();
  Code_Variable_FreeLocals();
  Error_Context().gameDataLoaded = false;
  Language_Tables() = LanguageTables{};
  TexturePage_Ids().clear();
  DebugInfo_Free();
  VM_SetGameStrings(nullptr, 0);
  data = GameData{};
}
