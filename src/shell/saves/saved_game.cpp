// The saved-game container. Sections, in order: the shell header (the
// format mark first), the global variables, the cameras, the running rooms
// with the instance and tile id counters, and the virtual keys (with their
// own mark). A load only queues its buffer; the step reads it before input
// so that no script of a frame sees a half-loaded game.
#include "shell/saves/saved_game.h"

#include <algorithm>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/errors/debugger_messages.h"
#include "core/errors/exceptions.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "input/io_state.h"
#include "io/buffers/buffer_table.h"
#include "io/buffers/load_save.h"
#include "io/files/save_area.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "world/collision/collision_index.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int64_t kVirtualKeyRecordBytes = 2 * 2 + 10 * 4;

// The queued load: a buffer index, and whether it is a file's buffer that
// the load deletes afterwards. An index rather than a pointer, so that a
// script deleting its buffer before the step leaves nothing dangling.
int32_t g_pendingBuffer = -1;
int32_t g_fileLoadBuffer = -1;

void DebuggerMessage(const char* text) {
  const RunnerGlobals& g = Runner_Globals();
  if (g.majorVersion < 2 || (g.generalInfo & 1u) != 0) return;
  Debug_QueueText(2, text);
}

const char* CaptionText(const RValue& v) {
  return v.Kind() == VALUE_STRING && v.str ? v.str->text : nullptr;
}

void ReadCaption(IBuffer* b, RValue* caption) {
  char* text = b->ReadString();
  RValue_SetString(caption, text ? text : "");
  MemoryManager_Free(text);
}

// ---- Header ----

void WriteHeader(IBuffer* b) {
  const RunnerGlobals& g = Runner_Globals();
  Buffer_PutS32(b, kSavedGameMark);
  Buffer_PutS32(b, g.gameId);
  Buffer_PutS32(b, g.currentRoom);
  Buffer_PutS32(b, g.Run_PendingRoom);
  Buffer_PutS32(b, g.transitionKind);
  Buffer_PutS32(b, g.score);
  Buffer_PutS32(b, g.showScore ? 1 : 0);
  Buffer_PutS32(b, g.scoreDisplayChanged ? 1 : 0);
  b->WriteString(CaptionText(g.captionScore));
  Buffer_PutS32(b, g.lives);
  Buffer_PutS32(b, g.showLives ? 1 : 0);
  b->WriteString(CaptionText(g.captionLives));
  Buffer_PutNumber(b, BUFFER_F64, g.health);
  Buffer_PutS32(b, g.showHealth ? 1 : 0);
  b->WriteString(CaptionText(g.captionHealth));
  Buffer_PutS32(b, g.cursorSprite);
  Buffer_PutS32(b, g.cursorFrame);
  Buffer_PutS32(b, Run_DrawEventsEnabled() ? 1 : 0);
}

bool ReadHeader(IBuffer* b, int32_t* savedRoom) {
  if (b->BytesLeft() < 4 || Buffer_GetS32(b) != kSavedGameMark) return false;
  RunnerGlobals& g = Runner_Globals();
  g.gameId = Buffer_GetS32(b);
  *savedRoom = g.currentRoom = Buffer_GetS32(b);
  g.Run_PendingRoom = Buffer_GetS32(b);
  g.transitionKind = Buffer_GetS32(b);
  g.score = Buffer_GetS32(b);
  g.showScore = Buffer_GetS32(b) != 0;
  g.scoreDisplayChanged = Buffer_GetS32(b) != 0;
  ReadCaption(b, &g.captionScore);
  g.lives = Buffer_GetS32(b);
  g.showLives = Buffer_GetS32(b) != 0;
  ReadCaption(b, &g.captionLives);
  g.health = Buffer_GetNumber(b, BUFFER_F64);
  g.showHealth = Buffer_GetS32(b) != 0;
  ReadCaption(b, &g.captionHealth);
  g.cursorSprite = Buffer_GetS32(b);
  g.cursorFrame = Buffer_GetS32(b);
  Run_DrawEventsEnabled() = Buffer_GetS32(b) != 0;
  return true;
}

// ---- Rooms ----

void WriteRooms(IBuffer* b) {
  const std::vector<CRoom*>& running = Room_RunningCopies();
  Buffer_PutS32(b, static_cast<int32_t>(running.size()));
  Buffer_PutS32(b, Instance_IdCounter());
  Buffer_PutS32(b, Room_TileIdCounter());
  for (CRoom* room : running) {
    Buffer_PutS32(b, room ? 1 : 0);
    if (room) room->Serialise(b);
  }
}

void DeleteRoom(CRoom*& slot) {
  if (!slot) return;
  // The cameras were just restored: the room's views must not take them down.
  if (Runner_Globals().majorVersion >= 2)
    for (RoomView& v : slot->display.views) v.cameraId = -1;
  if (Room_GetCurrent() == slot) Room_SetCurrent(nullptr);
  slot->Destroy();
  delete slot;
  slot = nullptr;
}

void ForgetInstance(CRoom* room, CInstance* i) {
  if (room) room->RemoveInstanceFromLayer(i);
  if (Instance_Find(i->id) == i) i->UnregisterID();
}

// Every instance leaves the id table and the object lists; instances that
// no room holds are freed here, the rooms' own go with their rooms.
void DetachInstances() {
  CRoom* current = Room_GetCurrent();
  if (current)
    for (RoomInstanceList* list : {&current->active, &current->deactivated})
      for (CInstance* i = list->head; i; i = i->roomNext) ForgetInstance(current, i);
  Object_ForEach([](CObjectTQ* o) { o->ClearInstanceLists(); });
  for (CRoom* room : Room_RunningCopies())
    if (room)
      for (RoomInstanceList* list : {&room->active, &room->deactivated})
        for (CInstance* i = list->head; i; i = i->roomNext) ForgetInstance(nullptr, i);
  std::vector<CInstance*> orphans;
  Instance_IdTable().ForEach([&](int32_t, CInstance* i) {
    if (i) orphans.push_back(i);
  });
  for (CInstance* i : orphans) {
    i->UnregisterID();
    if (GC_IsActive()) {
      i->Unlink();
      ObjectContainer_Remove(AsObject(i));
    } else {
      delete i;
    }
  }
  Collision_ResetTree();
}

// A room of the save takes its template's name and creation code.
CRoom* NewRoomFor(int32_t index) {
  auto* room = new CRoom();
  room->Construct();
  if (CRoom* source = Room_Get(index)) {
    room->name = source->name;
    room->creationCode = source->creationCode;
    room->sharesCreationCode = true;
  }
  return room;
}

void RegisterCurrentInstances(CRoom* room) {
  for (CInstance* i = room->active.head; i; i = i->roomNext) {
    if (Instance_Find(i->id) != i) i->RegisterID();
    i->SetFlag(INSTANCE_IN_TREE, false);
    Collision_AddInstance(i);
    room->AddInstanceToDepthLayer(i);
  }
  Collision_RebuildTree(true);
}

bool ReadRooms(IBuffer* b, int32_t savedRoom) {
  DetachInstances();
  if (b->BytesLeft() < 12) return false;
  int32_t count = Buffer_GetS32(b);
  int32_t idCounter = Buffer_GetS32(b);
  int32_t tileCounter = Buffer_GetS32(b);
  // Each index takes at least its present flag.
  if (count < 0 || count > b->BytesLeft() / 4) return false;
  Instance_IdCounter() = idCounter;
  Room_SetTileIdCounter(tileCounter);
  std::vector<CRoom*>& running = Room_RunningCopies();
  for (size_t k = static_cast<size_t>(count); k < running.size(); ++k) DeleteRoom(running[k]);
  running.resize(static_cast<size_t>(count), nullptr);
  Room_SetCurrent(nullptr);
  for (int32_t k = 0; k < count; ++k) {
    DeleteRoom(running[k]);
    if (b->BytesLeft() < 4) return false;
    if (Buffer_GetS32(b) == 0) continue;
    CRoom* room = running[k] = NewRoomFor(k);
    const bool current = k == savedRoom;
    // The current room's layers are prepared as they are read.
    if (current) Room_SetCurrent(room);
    if (!room->Deserialise(b, current)) return false;
  }
  CRoom* current = savedRoom >= 0 && savedRoom < count ? running[savedRoom] : nullptr;
  Room_SetCurrent(current);
  if (!current) return true;
  Room_UpdateWindowSize();
  RegisterCurrentInstances(current);
  return true;
}

// ---- Virtual keys ----

void WriteVirtualKeys(IBuffer* b) {
  const IOState& s = IO_State();
  Buffer_PutS32(b, kSavedGameMark);
  Buffer_PutS32(b, s.virtualKeyCount);
  for (int32_t k = 0; k < s.virtualKeyCount; ++k) {
    const VirtualKey& v = s.virtualKeys[k];
    Buffer_PutNumber(b, BUFFER_U16, v.flags);
    Buffer_PutNumber(b, BUFFER_S16, v.index);
    for (int32_t field :
         {v.x, v.y, v.right, v.bottom, v.width, v.height, v.spare[0], v.spare[1], v.key, v.button})
      Buffer_PutS32(b, field);
  }
}

// Records beyond the table's own size are read and dropped.
bool ReadVirtualKeys(IBuffer* b) {
  if (b->BytesLeft() < 8 || Buffer_GetS32(b) != kSavedGameMark) return false;
  int32_t n = Buffer_GetS32(b);
  if (n < 0 || n > b->BytesLeft() / kVirtualKeyRecordBytes) return false;
  IOState& s = IO_State();
  for (int32_t k = 0; k < n; ++k) {
    VirtualKey v{};
    v.flags = static_cast<uint16_t>(Buffer_GetNumber(b, BUFFER_U16));
    v.index = static_cast<int16_t>(Buffer_GetNumber(b, BUFFER_S16));
    for (int32_t* field :
         {&v.x, &v.y, &v.right, &v.bottom, &v.width, &v.height, &v.spare[0], &v.spare[1], &v.key, &v.button})
      *field = Buffer_GetS32(b);
    if (s.virtualKeys && k < s.virtualKeyCount) s.virtualKeys[k] = v;
  }
  return true;
}

bool FileLoadQueued() {
  if (g_fileLoadBuffer == -1) return false;
  DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
  return true;
}

void Queue(int32_t buffer) {
  g_pendingBuffer = buffer;
  DebuggerMessage("Load game");
}

}  // namespace

void Game_WriteSave(IBuffer* b) {
  WriteHeader(b);
  Variable_Global_Save(b);
  Camera_Manager().Serialise(b);
  WriteRooms(b);
  WriteVirtualKeys(b);
  DebuggerMessage("Save game");
}

void Game_Save(const char* fileName) {
  Buffer_Standard buffer(kSavedGameBufferSize, buffer_grow, 1);
  if (!buffer.data) return;
  Game_WriteSave(&buffer);
  LoadSave_WriteFile(fileName, buffer.data, buffer.position);
}

bool Game_SaveBuffer(int32_t index) {
  IBuffer* buffer = Buffer_Get(index);
  if (!buffer) return false;
  Game_WriteSave(buffer);
  return true;
}

void Game_Load(const char* fileName) {
  if (!fileName) {
    DebugConsole->Output("WARNING: Game load failed, null filename passed\n");
    return;
  }
  char path[kLoadSavePathSize] = "";
  int32_t size = 0;
  uint8_t* data = LoadSave_FindFile(path, sizeof path, fileName) ? LoadSave_ReadFile(path, &size) : nullptr;
  if (!data) {
    DebugConsole->Output("WARNING: Game load failed, %s not found\n", fileName);
    return;
  }
  int32_t index = Buffer_CreateFromMemory(data, size, true, buffer_grow, 1);
  if (FileLoadQueued()) {
    Buffer_Delete(index);
    return;
  }
  if (!Buffer_Get(index)) {
    DebugConsole->Output("WARNING: No buffer available for %d\n", index);
    return;
  }
  g_fileLoadBuffer = index;
  Queue(index);
}

bool Game_LoadBuffer(int32_t index) {
  if (FileLoadQueued()) return false;
  if (!Buffer_Get(index)) {
    DebugConsole->Output("WARNING: No buffer available for %d\n", index);
    return false;
  }
  Queue(index);
  return true;
}

bool Game_ReadSave(IBuffer* b) {
  if (b->position != 0) b->Seek(0, 0);
  int32_t savedRoom = -1;
  if (!ReadHeader(b, &savedRoom)) {
    DebugConsole->Output("WARNING: Game load failed, not a saved game\n");
    return false;
  }
  if (!Variable_Global_Load(b)) return false;
  if (!Camera_Manager().Deserialise(b)) return false;
  if (!ReadRooms(b, savedRoom)) {
    DebugConsole->Output("WARNING: Game load failed, the rooms of the saved game are damaged\n");
    return false;
  }
  if (!ReadVirtualKeys(b)) {
    DebugConsole->Output(
        "WARNING: Game load failed, the virtual keys of the saved game are missing or damaged\n");
    return false;
  }
  return true;
}

void Game_ProcessPendingLoad() {
  if (g_pendingBuffer == -1) return;
  int32_t index = g_pendingBuffer;
  g_pendingBuffer = -1;
  // The file's buffer goes whatever the sections do, a script error included.
  struct FileBufferRelease {
    ~FileBufferRelease() {
      if (g_fileLoadBuffer != -1) Buffer_Delete(g_fileLoadBuffer);
      g_fileLoadBuffer = -1;
    }
  } release;
  IBuffer* buffer = Buffer_Get(index);
  if (!buffer) {
    DebugConsole->Output("WARNING: No buffer available for %d\n", index);
    return;
  }
  Game_ReadSave(buffer);
}

void SavedGame_Forget() {
  g_pendingBuffer = g_fileLoadBuffer = -1;
}

void SavedGame_RegisterBuiltins() {
  Code_Function_Replace("game_save", [](RValue&, CInstance*, CInstance*, int, RValue* args) {
    Game_Save(Arg_GetString(args, 0));
  });
  Code_Function_Replace("game_load", [](RValue&, CInstance*, CInstance*, int, RValue* args) {
    Game_Load(Arg_GetString(args, 0));
  });
  Code_Function_Replace("game_save_buffer", [](RValue&, CInstance*, CInstance*, int, RValue* args) {
    Game_SaveBuffer(Arg_GetInt32(args, 0));
  });
  Code_Function_Replace("game_load_buffer", [](RValue&, CInstance*, CInstance*, int, RValue* args) {
    Game_LoadBuffer(Arg_GetInt32(args, 0));
  });
}
