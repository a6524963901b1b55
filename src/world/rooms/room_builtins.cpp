// The room builtins: rooms made at run time and changes to room templates,
// which show when the room next starts (a running copy is not touched).
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_table.h"

namespace {

// The template named by argument i; an index outside the table raises the
// invalid-reference error (quietly none), an empty slot gives none.
CRoom* RoomArg(const RValue* args, int32_t i, bool quiet = false) {
  int32_t index = Arg_GetRefIndex(args, i, REF_ROOM, Room_Count(), nullptr, quiet);
  return Room_Get(index);
}

// The view of argument i (0..7 only); null without a room.
RoomView* ViewArg(CRoom* room, const RValue* args, int32_t i) {
  uint32_t view = static_cast<uint32_t>(Arg_GetInt32(args, i));
  return room && view < static_cast<uint32_t>(kRoomViewCount) ? &room->display.views[view] : nullptr;
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, Room_Add());
}

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, -1);
  int32_t index = Room_Duplicate(Arg_GetRefIndex(args, 0, REF_ROOM, Room_Count(), nullptr, false));
  if (index < 0) return;
  // The copy is a template: its view cameras belong to no running room.
  for (const RoomView& v : Room_Get(index)->display.views)
    if (CCamera* c = v.cameraId == -1 ? nullptr : Camera_Manager().GetCamera(v.cameraId)) c->roomCopy = false;
  RValue_AssignReal(&result, index);
}

void F_RoomAssign(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, 0);
  int32_t index = Arg_GetRefIndex(args, 0, REF_ROOM, Room_Count(), nullptr, false);
  int32_t source = Arg_GetRefIndex(args, 1, REF_ROOM, Room_Count(), nullptr, false);
  if (!Room_Assign(index, source)) Error_Report("Error assigning a room.");
}

void F_RoomExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, RoomArg(args, 0, true) ? 1 : 0);
}

void F_RoomGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetString(&result, Room_GetName(Arg_GetRefIndex(args, 0, REF_ROOM, Room_Count(), nullptr, true)));
}

void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RoomView* v = ViewArg(RoomArg(args, 0), args, 1);
  RValue_AssignReal(&result, v ? v->cameraId : -1);
}

void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RoomView* v = ViewArg(RoomArg(args, 0), args, 1);
  RValue_NewArray(&result, 5);
  if (!v) return;
  const double values[5] = {v->visible ? 1.0 : 0.0, double(v->xport), double(v->yport), double(v->wport),
                            double(v->hport)};
  for (int32_t k = 0; k < 5; ++k) RValue_AssignReal(RValue_ArrayElement(&result, k), values[k]);
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, -1);
  CRoom* room = RoomArg(args, 0);
  if (!room) return;
  int32_t id = room->AddInstanceRecord(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetInt32(args, 3));
  RValue_ConstructRefTyped(&result, REF_INSTANCE, id);
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CRoom* room = RoomArg(args, 0)) room->ClearInstanceRecords();
}

void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CRoom* room = RoomArg(args, 0)) {
    room->display.backgroundColour = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    room->display.showColour = Arg_GetBool(args, 2);
  }
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (RoomView* v = ViewArg(RoomArg(args, 0), args, 1)) v->cameraId = Arg_GetInt32(args, 2);
}

void F_RoomSetCaption(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CRoom* room = RoomArg(args, 0);
  if (!room) return;
  const char* text = Arg_GetString(args, 1);
  MemoryManager_Free(room->settings.caption);
  room->settings.caption = MemoryManager_StrDup(text ? text : "");
}

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CRoom* room = RoomArg(args, 0)) room->settings.height = Arg_GetInt32(args, 1);
}

void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CRoom* room = RoomArg(args, 0)) room->settings.width = Arg_GetInt32(args, 1);
}

void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CRoom* room = RoomArg(args, 0)) room->settings.persistent = Arg_GetBool(args, 1);
}

void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CRoom* room = RoomArg(args, 0)) room->display.viewsEnabled = Arg_GetBool(args, 1);
}

void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int, RValue* args) {
  RoomView* v = ViewArg(RoomArg(args, 0), args, 1);
  if (!v) return;
  v->visible = Arg_GetBool(args, 2);
  v->xport = Arg_GetInt32(args, 3);
  v->yport = Arg_GetInt32(args, 4);
  v->wport = Arg_GetInt32(args, 5);
  v->hport = Arg_GetInt32(args, 6);
}

struct Registration {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};

// In the resource table's order; the viewport and camera ones only for
// games of the newer format.
struct RoomRegistration {
  Registration entry;
  bool newFormatOnly;
};

constexpr RoomRegistration kBuiltins[] = {
    {{"room_exists", F_RoomExists, 1}, false},
    {{"room_get_name", F_RoomGetName, 1}, false},
    {{"room_set_width", F_RoomSetWidth, 2}, false},
    {{"room_set_height", F_RoomSetHeight, 2}, false},
    {{"room_set_caption", F_RoomSetCaption, 2}, false},
    {{"room_set_persistent", F_RoomSetPersistent, 2}, false},
    {{"room_set_background_color", F_RoomSetBackgroundColour, 3}, false},
    {{"room_set_background_colour", F_RoomSetBackgroundColour, 3}, false},
    {{"room_set_viewport", F_RoomSetViewport, 7}, true},
    {{"room_get_viewport", F_RoomGetViewport, 2}, true},
    {{"room_set_view_enabled", F_RoomSetViewEnabled, 2}, false},
    {{"room_add", F_RoomAdd, 0}, false},
    {{"room_duplicate", F_RoomDuplicate, 1}, false},
    {{"room_assign", F_RoomAssign, 2}, false},
    {{"room_instance_add", F_RoomInstanceAdd, 4}, false},
    {{"room_instance_clear", F_RoomInstanceClear, 1}, false},
    {{"room_get_camera", F_RoomGetCamera, 2}, true},
    {{"room_set_camera", F_RoomSetCamera, 3}, true},
};

}  // namespace

void Room_InitFunctions(bool newFormat) {
  for (const RoomRegistration& r : kBuiltins)
    if (newFormat || !r.newFormatOnly)
      Code_Function_Add(r.entry.name, r.entry.function, r.entry.argumentCount);
}
