// The builtin background and view variables: accessors over the running
// room's 8 background and 8 view records. Array names take the index as the
// record number, and any index outside 0..7 (no index included) as 0.
#include <type_traits>

#include "core/code/builtin_variables.h"
#include "draw/graphics/background.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"
#include "world/rooms/room_draw.h"
#include "world/sprite_info.h"
#include "world/variables/global_variables.h"
#include "world/variables/instance_variable_conversions.h"
#include "world/variables/room_display.h"

using namespace instvar;

namespace {

RoomDisplay* Display() {
  CRoom* room = Run_Room();
  return room ? &room->display : nullptr;
}

int32_t Record(int32_t index) {
  return index >= 0 && index < 8 ? index : 0;
}

void Invalidate() {
  GR_InvalidateViewState();
}

template <typename T>
void Store(T* field, const RValue* v) {
  if constexpr (std::is_same_v<T, bool>) {
    *field = FlagAboveHalf(v);
  } else if constexpr (std::is_same_v<T, float>) {
    *field = Single(v);
  } else {
    *field = static_cast<T>(Rounded(v));
  }
}

template <typename T>
void Load(RValue* out, T value) {
  Real(out, static_cast<double>(value));
}

// Whole-room fields.
template <auto Field>
bool GetRoom(CInstance*, int32_t, RValue* out) {
  RoomDisplay* d = Display();
  if (!d) {
    Real(out, -1);
  } else {
    Load(out, d->*Field);
  }
  return true;
}
template <auto Field>
bool SetRoom(CInstance*, int32_t, RValue* v) {
  if (RoomDisplay* d = Display()) Store(&(d->*Field), v);
  return true;
}

template <auto Field>
bool GetBackground(CInstance*, int32_t index, RValue* out) {
  RoomDisplay* d = Display();
  if (!d) {
    Real(out, -1);
  } else {
    Load(out, d->backgrounds[Record(index)].*Field);
  }
  return true;
}
template <auto Field>
bool SetBackground(CInstance*, int32_t index, RValue* v) {
  if (RoomDisplay* d = Display()) Store(&(d->backgrounds[Record(index)].*Field), v);
  return true;
}

// With no room the record's index is -1, which names no background.
template <bool Width>
bool GetBackgroundSize(CInstance*, int32_t index, RValue* out) {
  RoomDisplay* d = Display();
  int32_t background = d ? d->backgrounds[Record(index)].index : -1;
  float w = 0, h = 0;
  if (!Background_GetSize(background, &w, &h)) w = h = 0;
  Real(out, Width ? w : h);
  return true;
}

template <auto Field, int NoRoom = -1>
bool GetView(CInstance*, int32_t index, RValue* out) {
  RoomDisplay* d = Display();
  if (!d) {
    Real(out, NoRoom);
  } else {
    Load(out, d->views[Record(index)].*Field);
  }
  return true;
}
// Refreshing setters mark the view state for rebuilding, also with no room.
template <auto Field, bool Refresh = false>
bool SetView(CInstance*, int32_t index, RValue* v) {
  if (RoomDisplay* d = Display()) Store(&(d->views[Record(index)].*Field), v);
  if (Refresh) Invalidate();
  return true;
}

bool GetViewCurrent(CInstance*, int32_t, RValue* out) {
  Real(out, Display() ? Room_GetCurrentView() : -1);
  return true;
}

// The colour reads back as unsigned; a write out of int32 range stores the
// conversion's INT32_MIN.
bool GetBackgroundColour(CInstance*, int32_t, RValue* out) {
  RoomDisplay* d = Display();
  Real(out, d ? static_cast<double>(d->backgroundColour) : -1.0);
  return true;
}
bool SetBackgroundColour(CInstance*, int32_t, RValue* v) {
  if (RoomDisplay* d = Display()) d->backgroundColour = static_cast<uint32_t>(Rounded(v));
  return true;
}

using RB = RoomBackground;
using RV = RoomView;
using RD = RoomDisplay;

struct Entry {
  const char* name;
  BuiltinVariableGetter get;
  BuiltinVariableSetter set;
};

const Entry kEntries[] = {
    {"background_color", GetBackgroundColour, SetBackgroundColour},
    {"background_showcolor", GetRoom<&RD::showColour>, SetRoom<&RD::showColour>},
    {"background_colour", GetBackgroundColour, SetBackgroundColour},
    {"background_showcolour", GetRoom<&RD::showColour>, SetRoom<&RD::showColour>},
    {"background_visible", GetBackground<&RB::visible>, SetBackground<&RB::visible>},
    {"background_foreground", GetBackground<&RB::foreground>, SetBackground<&RB::foreground>},
    {"background_index", GetBackground<&RB::index>, SetBackground<&RB::index>},
    {"background_x", GetBackground<&RB::x>, SetBackground<&RB::x>},
    {"background_y", GetBackground<&RB::y>, SetBackground<&RB::y>},
    {"background_width", GetBackgroundSize<true>, nullptr},
    {"background_height", GetBackgroundSize<false>, nullptr},
    {"background_htiled", GetBackground<&RB::htiled>, SetBackground<&RB::htiled>},
    {"background_vtiled", GetBackground<&RB::vtiled>, SetBackground<&RB::vtiled>},
    {"background_xscale", GetBackground<&RB::xscale>, SetBackground<&RB::xscale>},
    {"background_yscale", GetBackground<&RB::yscale>, SetBackground<&RB::yscale>},
    {"background_hspeed", GetBackground<&RB::hspeed>, SetBackground<&RB::hspeed>},
    {"background_vspeed", GetBackground<&RB::vspeed>, SetBackground<&RB::vspeed>},
    {"background_blend", GetBackground<&RB::blend>, SetBackground<&RB::blend>},
    {"background_alpha", GetBackground<&RB::alpha>, SetBackground<&RB::alpha>},
    {"view_enabled", GetRoom<&RD::viewsEnabled>, SetRoom<&RD::viewsEnabled>},
    {"view_current", GetViewCurrent, nullptr},
    {"view_visible", GetView<&RV::visible>, SetView<&RV::visible>},
    {"view_xview", GetView<&RV::xview>, SetView<&RV::xview, true>},
    {"view_yview", GetView<&RV::yview>, SetView<&RV::yview, true>},
    {"view_wview", GetView<&RV::wview>, SetView<&RV::wview, true>},
    {"view_hview", GetView<&RV::hview>, SetView<&RV::hview, true>},
    {"view_xport", GetView<&RV::xport>, SetView<&RV::xport, true>},
    {"view_yport", GetView<&RV::yport>, SetView<&RV::yport, true>},
    {"view_wport", GetView<&RV::wport>, SetView<&RV::wport, true>},
    {"view_hport", GetView<&RV::hport>, SetView<&RV::hport, true>},
    {"view_angle", GetView<&RV::angle>, SetView<&RV::angle, true>},
    {"view_hborder", GetView<&RV::hborder>, SetView<&RV::hborder>},
    {"view_vborder", GetView<&RV::vborder>, SetView<&RV::vborder>},
    {"view_hspeed", GetView<&RV::hspeed>, SetView<&RV::hspeed>},
    {"view_vspeed", GetView<&RV::vspeed>, SetView<&RV::vspeed>},
    {"view_object", GetView<&RV::object>, SetView<&RV::object>},
    {"view_surface_id", GetView<&RV::surfaceId>, SetView<&RV::surfaceId>},
    {"view_camera", GetView<&RV::cameraId, 0>, SetView<&RV::cameraId>},
};

}  // namespace

void ViewVariables_Register() {
  for (const Entry& e : kEntries) Variable_BuiltIn_Register(e.name, e.get, e.set);
}
