// The room table, its lookups and the room order.
#include "world/rooms/room_table.h"

#include <cstdio>
#include <cstring>

#include "core/errors/console.h"
#include "core/errors/error_context.h"
#include "io/buffers/image_reader.h"
#include "world/instance_ids.h"
#include "world/room_hooks.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_draw.h"

namespace {

struct RoomTable {
  std::vector<CRoom*> templates;
  // One per index; an empty slot has none.
  std::vector<std::string> names;
  std::vector<bool> named;
  std::vector<int32_t> order;
  std::vector<CRoom*> running;
  std::vector<CRoom*> retired;  // templates replaced by Room_Assign
  CRoom* current = nullptr;
  int32_t tileIdCounter = 0;
  const uint8_t* imageStart = nullptr;
  size_t imageSize = 0;
};

RoomTable& Table() {
  static RoomTable table;
  return table;
}

void DestroyRoom(CRoom* room) {
  if (!room) return;
  room->Destroy();
  delete room;
}

void DestroyAll(std::vector<CRoom*>* rooms) {
  for (CRoom*& room : *rooms) {
    DestroyRoom(room);
    room = nullptr;
  }
  rooms->clear();
}

void SetName(int32_t index, const char* name) {
  RoomTable& t = Table();
  if (static_cast<size_t>(index) >= t.names.size()) {
    t.names.resize(index + 1);
    t.named.resize(index + 1);
  }
  t.names[index] = name ? name : "";
  t.named[index] = name != nullptr;
}

bool Damaged(std::string* error, const char* why) {
  *error = why;
  return false;
}

}  // namespace

bool Room_LoadAll(std::span<uint8_t> image, size_t offset, size_t size, const RoomLoadSettings& settings,
                  std::string* error) {
  RoomTable& t = Table();
  t.imageStart = image.data();
  t.imageSize = image.size();
  ImageReader r{image};
  if (size < 4 || !r.Has(offset, size)) return Damaged(error, "the chunk lies outside the file");
  uint32_t count = r.U32(offset);
  if (count > (size - 4) / 4) return Damaged(error, "the room list runs past the chunk");
  DestroyAll(&t.templates);
  t.templates.assign(count, nullptr);
  t.names.assign(count, std::string());
  t.named.assign(count, false);
  for (uint32_t k = 0; k < count; ++k) {
    size_t at = r.Offset(offset + 4 + 4 * size_t{k});
    if (at == 0) continue;
    auto* room = new CRoom();
    room->Construct();
    if (!room->LoadFromData(image, at, settings, error)) {
      DestroyRoom(room);
      return false;
    }
    t.templates[k] = room;
    SetName(static_cast<int32_t>(k), room->name.c_str());
  }
  Camera_Manager().MarkLoadedCameras();
  return true;
}

void Room_SetOrder(std::span<const int32_t> order) {
  Table().order.assign(order.begin(), order.end());
}

const std::vector<int32_t>& Room_Order() {
  return Table().order;
}

CRoom* Room_Get(int32_t index) {
  const std::vector<CRoom*>& rooms = Table().templates;
  return index >= 0 && static_cast<size_t>(index) < rooms.size() ? rooms[index] : nullptr;
}

int32_t Room_Count() {
  return static_cast<int32_t>(Table().templates.size());
}

int32_t Room_CountExisting() {
  int32_t n = 0;
  for (CRoom* room : Table().templates) n += room ? 1 : 0;
  return n;
}

const char* Room_GetName(int32_t index) {
  return Room_Exists(index) && Table().named[index] ? Table().names[index].c_str() : "<undefined>";
}

int32_t Room_Find(const char* name) {
  RoomTable& t = Table();
  for (size_t k = 0; k < t.templates.size(); ++k)
    if (t.templates[k] && t.named[k] && t.names[k] == name) return static_cast<int32_t>(k);
  return -1;
}

int32_t Room_Add() {
  RoomTable& t = Table();
  int32_t index = static_cast<int32_t>(t.names.size());
  char name[128];
  std::snprintf(name, sizeof name, "__newroom%d", index);
  SetName(index, name);
  auto* room = new CRoom();
  room->Construct();
  room->CreateEmptyEntry();
  room->name = name;
  t.templates.resize(index + 1, nullptr);
  t.templates[index] = room;
  return index;
}

int32_t Room_Duplicate(int32_t index) {
  CRoom* source = Room_Get(index);
  if (!source) return -1;
  RoomTable& t = Table();
  int32_t newIndex = static_cast<int32_t>(t.templates.size());
  char name[128];
  std::snprintf(name, sizeof name, "__newroom%d", newIndex);
  SetName(newIndex, name);
  auto* room = new CRoom();
  room->Construct();
  room->ownsEntry = true;
  room->name = name;
  t.templates.resize(newIndex + 1, nullptr);
  t.templates[newIndex] = room;
  room->CopyFromTemplate(source, false, false);
  return newIndex;
}

// The template that stood in the slot is kept among the retired rooms and
// destroyed with the others at shutdown: a running copy or a script may
// still look at its data.
bool Room_Assign(int32_t index, int32_t source) {
  CRoom* from = Room_Get(source);
  CRoom* old = Room_Get(index);
  if (!from || !old) return false;
  RoomTable& t = Table();
  auto* room = new CRoom();
  room->Construct();
  room->name = old->name;
  t.retired.push_back(old);
  t.templates[index] = room;
  room->CopyFromTemplate(from, false, true);
  return true;
}

std::vector<CRoom*>& Room_RunningCopies() {
  return Table().running;
}

CRoom* Room_GetCurrent() {
  return Table().current;
}

void Room_SetCurrent(CRoom* room) {
  Table().current = room;
}

void Room_FreeAll() {
  RoomTable& t = Table();
  t.current = nullptr;
  DestroyAll(&t.running);
  DestroyAll(&t.templates);
  DestroyAll(&t.retired);
  t.order.clear();
  t.names.clear();
  t.named.clear();
}

void Room_ResetTables() {
  RoomTable& t = Table();
  DestroyAll(&t.templates);
  t.names.clear();
  t.named.clear();
  t.order.clear();
  Room_ResetDrawState();
}

void Room_SetInstanceIdCounter(int32_t value) {
  Instance_IdCounter() = value;
}

void Room_SetTileIdCounter(int32_t value) {
  Table().tileIdCounter = value;
}

int32_t Room_TileIdCounter() {
  return Table().tileIdCounter;
}

int32_t Room_NextTileId() {
  return ++Table().tileIdCounter;
}

bool IsInGameData(const void* pointer) {
  const RoomTable& t = Table();
  auto* p = static_cast<const uint8_t*>(pointer);
  return t.imageStart && p >= t.imageStart && p < t.imageStart + t.imageSize;
}

// ---- The running room and the room order (world/room_hooks.h) ----

CRoom* Run_Room() {
  return Table().current;
}

int32_t Room_IndexCount() {
  return Room_Count();
}

// Scans of the room order: the position examined last decides, and the scan
// stops at the first position that holds the room.
int32_t Room_Next(int32_t room) {
  const std::vector<int32_t>& order = Table().order;
  int32_t n = static_cast<int32_t>(order.size());
  if (n < 2) return -1;
  int32_t k = n - 2;
  for (; k > 0 && order[k] != room; --k) {
  }
  return order[k + 1];
}

int32_t Room_Previous(int32_t room) {
  const std::vector<int32_t>& order = Table().order;
  int32_t n = static_cast<int32_t>(order.size());
  if (n < 2) return -1;
  int32_t k = 1;
  for (; k < n - 1 && order[k] != room; ++k) {
  }
  return order[k - 1];
}

int32_t Room_First() {
  return Table().order.empty() ? -1 : Table().order.front();
}

int32_t Room_Last() {
  return Table().order.empty() ? -1 : Table().order.back();
}

bool Room_Exists(int32_t index) {
  return Room_Get(index) != nullptr;
}

std::vector<CInstance*>& Run_PersistentInstances() {
  static std::vector<CInstance*> carried;
  return carried;
}
