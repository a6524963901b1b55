// Builtin instance variables: values of the frame that ignore the instance,
// and the layer and sequence names.
#include "core/code/builtin_args.h"
#include "core/objects/object_base.h"
#include "gfx/display/display.h"
#include "world/events/event_data.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/room_hooks.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/variables/global_variables.h"
#include "world/variables/instance_variable_groups.h"

using namespace instvar;

namespace {

bool GetAsyncLoad(CInstance*, int32_t, RValue* out) {
  Ref(out, REF_DS_MAP, Event_AsyncLoad());
  return true;
}
bool GetEventData(CInstance*, int32_t, RValue* out) {
  Ref(out, REF_DS_MAP, Event_DataMap());
  return true;
}
bool GetDisplayAA(CInstance*, int32_t, RValue* out) {
  Real(out, static_cast<int32_t>(g_Display.anti_aliasing_mask));
  return true;
}
bool GetDeltaTime(CInstance*, int32_t, RValue* out) {
  Real(out, static_cast<double>(Runner_Globals().deltaTime));
  return true;
}
bool GetWebGLEnabled(CInstance*, int32_t, RValue* out) {
  Real(out, 1);
  return true;
}

// Dynamic layers made for a depth are not reported.
bool GetLayer(CInstance* i, int32_t, RValue* out) {
  CRoom* room = Run_Room();
  const CLayer* layer = i->Has(INSTANCE_ON_LAYER) && room ? room->FindLayerByID(i->layer) : nullptr;
  bool shown = layer && !layer->automatic;
  Real(out, shown ? i->layer : -1);
  return true;
}
bool SetLayer(CInstance* i, int32_t, RValue* v) {
  int32_t layerId = Truncated(v);
  CRoom* room = Run_Room();
  if (room) room->RemoveInstanceFromLayer(i);
  i->layer = layerId;
  if (CLayer* layer = room ? room->FindLayerByID(layerId) : nullptr) room->AddInstanceToLayer(layer, i);
  return true;
}

bool GetSequenceInstance(CInstance* i, int32_t, RValue* out) {
  if (i->sequenceInstance) {
    RValue_SetObject(out, i->sequenceInstance);
  } else {
    RValue_AssignUndefined(out);
  }
  return true;
}
bool SetDrawnBySequence(CInstance* i, int32_t, RValue* v) {
  i->SetFlag(INSTANCE_DRAWN_BY_SEQUENCE, Arg_GetBool(v, 0));
  return true;
}

}  // namespace

const InstanceVariableEntry kEventMapVariables[kEventMapVariableCount] = {
    {"async_load", GetAsyncLoad, nullptr},
    {"event_data", GetEventData, nullptr},
};

const InstanceVariableEntry kDisplayVariables[kDisplayVariableCount] = {
    {"display_aa", GetDisplayAA, nullptr},
    {"delta_time", GetDeltaTime, nullptr},
    {"webgl_enabled", GetWebGLEnabled, nullptr},
};

const InstanceVariableEntry kLayerVariables[kLayerVariableCount] = {
    {"layer", GetLayer, SetLayer},
    {"in_sequence", GetBit<INSTANCE_IN_SEQUENCE>, nullptr},
    {"sequence_instance", GetSequenceInstance, nullptr},
    {"drawn_by_sequence", GetBit<INSTANCE_DRAWN_BY_SEQUENCE>, SetDrawnBySequence},
};
