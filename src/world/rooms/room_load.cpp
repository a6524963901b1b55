// The ROOM chunk reader: one template per room entry. Every offset, count
// and text is checked against the image before it is followed, and every
// code index against the code table, so a damaged chunk fails the load
// instead of reading outside the image.
#include <cmath>
#include <cstring>

#include "core/code/code.h"
#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "draw/graphics/background.h"
#include "io/buffers/image_reader.h"
#include "physics/physics_world.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_table.h"
#include "world/sequence_link.h"

namespace {

using namespace room_entry;

// Bytes of an entry that a reader needs: the physics block from format
// version 6, the layer list from entry format 2, the sequence list from 3.
size_t EntryBytes(bool physics, int32_t format) {
  if (format >= 3) return kSequences + 4;
  if (format >= 2) return kLayers + 4;
  return physics ? kLayers : kPhysics;
}

struct EntryReader {
  ImageReader& r;
  std::string* error;

  bool Fail(const char* why) {
    if (error->empty()) *error = why;
    return false;
  }

  // A list: count, then count record offsets, each record `size` bytes in
  // the image. Offset 0 is an empty list.
  bool List(size_t listOffset, size_t size, std::vector<size_t>* out) {
    out->clear();
    if (listOffset == 0) return true;
    if (!r.Has(listOffset, 4)) return Fail("a record list lies outside the file");
    uint32_t count = r.U32(listOffset);
    if (count > (r.image.size() - listOffset - 4) / 4) return Fail("a record list runs past the file");
    for (uint32_t k = 0; k < count; ++k) {
      size_t at = r.Offset(listOffset + 4 + 4 * size_t{k});
      if (at == 0 || !r.Has(at, size)) return Fail("a room record lies outside the file");
      out->push_back(at);
    }
    return true;
  }

  bool CodeIndex(int32_t index) {
    if (index == -1) return true;
    int32_t plain = static_cast<int32_t>(static_cast<uint32_t>(index) & 0x7FFFFFFFu);
    if (plain < Code_EntryCount()) return true;
    return Fail("a code index names no code entry");
  }
};

char* CopyText(const char* text) {
  return text ? MemoryManager_StrDup(text) : nullptr;
}

void ReadBackgrounds(CRoom* room, ImageReader& r, const std::vector<size_t>& records) {
  for (size_t k = 0; k < records.size() && k < kRoomBackgroundCount; ++k) {
    size_t at = records[k];
    RoomBackground& b = room->display.backgrounds[k];
    b.visible = r.I32(at) != 0;
    b.foreground = r.I32(at + 4) != 0;
    b.index = r.I32(at + 8);
    b.x = static_cast<float>(r.I32(at + 12));
    b.y = static_cast<float>(r.I32(at + 16));
    b.htiled = r.I32(at + 20) != 0;
    b.vtiled = r.I32(at + 24) != 0;
    b.hspeed = static_cast<float>(r.I32(at + 28));
    b.vspeed = static_cast<float>(r.I32(at + 32));
    b.blend = 0xFFFFFF;
    b.alpha = 1.0f;
    float w = 0, h = 0;
    if (r.I32(at + 36) != 0 && Background_GetSize(b.index, &w, &h)) {
      if (w > 0) b.xscale = static_cast<float>(room->settings.width) / w;
      if (h > 0) b.yscale = static_cast<float>(room->settings.height) / h;
    }
  }
}

void ReadViews(CRoom* room, ImageReader& r, const std::vector<size_t>& records) {
  for (size_t k = 0; k < records.size() && k < kRoomViewCount; ++k) {
    size_t at = records[k];
    RoomView& v = room->display.views[k];
    v.visible = r.I32(at) != 0;
    v.xview = static_cast<float>(r.I32(at + 4));
    v.yview = static_cast<float>(r.I32(at + 8));
    v.wview = static_cast<float>(r.I32(at + 12));
    v.hview = static_cast<float>(r.I32(at + 16));
    v.xport = r.I32(at + 20);
    v.yport = r.I32(at + 24);
    v.wport = r.I32(at + 28);
    v.hport = r.I32(at + 32);
    v.hborder = r.I32(at + 36);
    v.vborder = r.I32(at + 40);
    v.hspeed = r.I32(at + 44);
    v.vspeed = r.I32(at + 48);
    v.object = r.I32(at + 52);
    v.angle = 0;
    if (Camera_InUse()) v.cameraId = Camera_Manager().CreateCameraFromView(r.image.data() + at)->GetID();
  }
}

// The records are kept by address; the two code indices of each become
// registry slots, written back into the image.
RoomRecordList* ReadInstances(std::span<uint8_t> image, const std::vector<size_t>& records) {
  auto* list = new RoomRecordList();
  list->count = static_cast<int64_t>(records.size());
  list->records = new uint8_t*[records.size()];
  for (size_t k = 0; k < records.size(); ++k) {
    uint8_t* record = image.data() + records[k];
    list->records[k] = record;
    for (size_t field : {size_t{16}, size_t{44}}) {
      int32_t index = 0;
      std::memcpy(&index, record + field, 4);
      int32_t slot = Code_Register(index, 0);
      std::memcpy(record + field, &slot, 4);
    }
  }
  return list;
}

RoomRecordList* RecordList(std::span<uint8_t> image, const std::vector<size_t>& records) {
  auto* list = new RoomRecordList();
  list->count = static_cast<int64_t>(records.size());
  list->records = new uint8_t*[records.size()];
  for (size_t k = 0; k < records.size(); ++k) list->records[k] = image.data() + records[k];
  return list;
}

void CreatePhysicsWorld(CRoom* room, const RoomLoadSettings& s) {
  int32_t rate = s.newFormat ? static_cast<int32_t>(s.gameSpeed) : room->settings.speed;
  room->physicsWorld = new CPhysicsWorld(room->pixelsToMetres, rate);
  room->physicsWorld->SetGravity(static_cast<float>(room->gravityX), static_cast<float>(room->gravityY));
}

}  // namespace

bool CRoom::LoadFromData(std::span<uint8_t> image, size_t at, const RoomLoadSettings& s, std::string* error) {
  CRoom* room = this;
  ImageReader r{image};
  EntryReader e{r, error};
  bool physicsBlock = s.formatVersion >= 6;
  if (!r.Has(at, EntryBytes(physicsBlock, 0))) return e.Fail("a room entry lies outside the file");
  int16_t format = static_cast<int16_t>(r.U32(at + kFlags) >> 16);
  if (!r.Has(at, EntryBytes(physicsBlock, format))) return e.Fail("a room entry lies outside the file");
  const char* name = r.Text(r.Offset(at + kName));
  const char* caption = r.Text(r.Offset(at + kCaption));
  if (r.failed || (!name && r.Offset(at + kName) != 0)) return e.Fail("a room text lies outside the file");
  int32_t creationCode = r.I32(at + kCreationCode);
  std::vector<size_t> backgrounds, views, instances, tiles;
  if (!e.CodeIndex(creationCode) ||
      !e.List(r.Offset(at + kBackgrounds), kRoomBackgroundRecordSize, &backgrounds) ||
      !e.List(r.Offset(at + kViews), kRoomViewRecordSize, &views) ||
      !e.List(r.Offset(at + kInstances), kRoomInstanceRecordSize, &instances) ||
      !e.List(r.Offset(at + kTiles), kRoomTileRecordSize, &tiles))
    return false;
  for (size_t record : instances)
    if (!e.CodeIndex(r.I32(record + 16)) || !e.CodeIndex(r.I32(record + 44))) return false;

  room->Clear();
  room->entry = room->entryBase = image.data() + at;
  room->name = name ? name : "";
  room->settings.caption = CopyText(caption);
  room->settings.width = r.I32(at + kWidth);
  room->settings.height = r.I32(at + kHeight);
  room->settings.speed = r.I32(at + kSpeed);
  room->settings.persistent = r.I32(at + kPersistent) != 0;
  room->display.backgroundColour = r.U32(at + kColour);
  room->display.showColour = r.I32(at + kShowColour) != 0;
  if (Code_EntryCount() > 0) {
    room->creationCodeText = MemoryManager_StrDup("");
    room->creationCode = creationCode == -1 ? nullptr : new CCode(creationCode, 0);
  }
  uint16_t flags = static_cast<uint16_t>(r.U32(at + kFlags));
  room->display.viewsEnabled = (flags & kViewsEnabled) != 0;
  room->clearWithWindowColour = (flags & kClearWithWindowColour) != 0;
  room->clearDisplayBuffer = (flags & kKeepDisplayBuffer) == 0;
  room->entryFormat = format;
  room->physicsOn = false;
  room->gravityX = room->gravityY = 0;
  if (physicsBlock) {
    room->physicsOn = r.I32(at + kPhysics) != 0;
    // Truncation of an out-of-range float is undefined; such gravity is 0.
    auto truncate = [](float v) { return std::fabs(v) < 2147483520.0f ? static_cast<int32_t>(v) : 0; };
    room->gravityX = truncate(r.F32(at + kGravityX));
    room->gravityY = truncate(r.F32(at + kGravityY));
    room->pixelsToMetres = r.F32(at + kPixelsToMetres);
    // Every body's pixels are its metres divided by the factor.
    if (room->physicsOn && !(room->pixelsToMetres > 0 && room->pixelsToMetres <= 1e3f))
      return e.Fail("a physics room's pixel-to-metre factor is not a number above 0, at most 1000");
    if (room->physicsOn) CreatePhysicsWorld(room, s);
  }
  ReadBackgrounds(room, r, backgrounds);
  ReadViews(room, r, views);
  if (instances.empty()) {
    if (r.Offset(at + kInstances) != 0) std::memset(image.data() + at + kInstances, 0, 4);
  } else {
    room->instanceList = ReadInstances(image, instances);
  }
  room->tileList = RecordList(image, tiles);
  if (format >= 2 && !room->LoadLayersFromData(image, r.Offset(at + kLayers), error)) return false;
  if (format >= 3 && r.Offset(at + kSequences) != 0) {
    const size_t list = r.Offset(at + kSequences);
    const int32_t count = r.I32(list);
    if (r.failed || count < 0 || (image.size() - list - 4) / 4 < static_cast<size_t>(count))
      return e.Fail("a room's sequence list runs past the file");
    std::vector<int32_t> indices;
    for (int32_t k = 0; k < count; ++k) indices.push_back(r.I32(list + 4 + 4 * static_cast<size_t>(k)));
    if (auto list = Sequence_Link().roomList)
      list(room, std::move(indices));
    else
      DebugConsole->Output("ROOM: room %s carries a sequence list; sequences are not read yet\n",
                           room->name.c_str());
  }
  return true;
}
