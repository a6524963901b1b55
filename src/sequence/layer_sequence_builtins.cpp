// The layer_sequence_ builtins and sequence_instance_exists: sequence
// elements found by id in the layer target room, their placement fields and
// the playback state of their instances.
#include <cmath>

#include "core/code/builtin_args.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "sequence/sequence.h"
#include "sequence/sequence_builtins.h"
#include "world/rooms/layer_args.h"
#include "world/rooms/room_table.h"

namespace {

CSequenceManager& Manager() {
  return CSequenceManager::Get();
}

// The sequence element whose id is argument 0; null for no room, no element
// or another kind.
CLayerSequenceElement* ElementArg(const RValue* args) {
  CRoom* room = Layer_GetTargetRoom();
  const int32_t id = Arg_GetInt32(args, 0);
  CLayerElement* e = room ? room->FindLayerElement(id) : nullptr;
  return e && e->kind == kElementSequence ? static_cast<CLayerSequenceElement*>(e) : nullptr;
}

CSequenceInstance* InstanceArg(const RValue* args) {
  CLayerSequenceElement* e = ElementArg(args);
  return e ? Manager().GetInstanceFromID(e->instanceId) : nullptr;
}

template <BuiltinName kName, float CLayerSequenceElement::*kField>
void F_GetField(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, kName.text)) return;
  if (CLayerSequenceElement* e = ElementArg(args)) RValue_AssignReal(&result, e->*kField);
}

// A bad element is said on the console, not raised; the value is not read.
template <BuiltinName kName, float CLayerSequenceElement::*kField, uint32_t kFlag>
void F_SetField(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, kName.text)) return;
  CLayerSequenceElement* e = ElementArg(args);
  if (!e) {
    DebugConsole->Output("%s() - invalid sequence element specified\n", kName.text);
    return;
  }
  e->*kField = Arg_GetFloat(args, 1);
  e->changeFlags |= kFlag;
}

template <BuiltinName kName, float CSequenceInstance::*kField>
void F_GetInstanceFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, kName.text)) return;
  if (CSequenceInstance* i = InstanceArg(args)) RValue_AssignReal(&result, i->*kField);
}

template <BuiltinName kName, bool CSequenceInstance::*kField>
void F_GetInstanceFlag(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, kName.text)) return;
  if (CSequenceInstance* i = InstanceArg(args)) RValue_AssignReal(&result, i->*kField ? 1 : 0);
}

void F_GetHeadDir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 1);
  if (!Layer_CheckCount(argc, 1, "layer_sequence_get_headdir")) return;
  if (CSequenceInstance* i = InstanceArg(args)) RValue_AssignReal(&result, i->headDirection);
}

void F_GetLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, "layer_sequence_get_length")) return;
  CSequenceInstance* i = InstanceArg(args);
  if (CSequence* s = i ? Manager().GetSequenceFromID(i->sequenceIndex) : nullptr)
    RValue_AssignReal(&result, s->length);
}

void F_GetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCountText(argc, 1, "layer_sequence_get_instance() - requires a sequence element id"))
    return;
  if (CSequenceInstance* i = InstanceArg(args)) RValue_SetObject(&result, i);
}

void F_GetSequence(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, "layer_sequence_get_sequence")) return;
  CSequenceInstance* i = InstanceArg(args);
  if (CSequence* s = i ? Manager().GetSequenceFromID(i->sequenceIndex) : nullptr)
    RValue_SetObject(&result, s);
}

// Clamped into [0, length]; a change flag only when the head moves.
void F_HeadPos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, "layer_sequence_headpos")) return;
  CLayerSequenceElement* e = ElementArg(args);
  CSequenceInstance* i = e ? Manager().GetInstanceFromID(e->instanceId) : nullptr;
  if (!i) return;
  float p = Arg_GetFloat(args, 1);
  if (!(p > 0)) p = 0;
  if (const CSequence* s = Manager().GetSequenceFromID(i->sequenceIndex); s && !(p < s->length))
    p = s->length;
  if (i->headPosition == p && i->lastHeadPosition == p) return;
  i->headPosition = i->lastHeadPosition = p;
  e->changeFlags |= kSequenceChangedHead;
}

void F_HeadDir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, "layer_sequence_headdir")) return;
  CSequenceInstance* i = InstanceArg(args);
  if (!i) return;
  const float d = Arg_GetFloat(args, 1);
  if (d > 0) i->headDirection = 1;
  if (d < 0) i->headDirection = -1;
}

void F_SpeedScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, "layer_sequence_speedscale")) return;
  if (CSequenceInstance* i = InstanceArg(args)) i->speedScale = Arg_GetFloat(args, 1);
}

void F_Pause(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, "layer_sequence_pause")) return;
  if (CSequenceInstance* i = InstanceArg(args)) i->Pause();
}

// A finished instance starts again from the end it plays away from.
void F_Play(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, "layer_sequence_play")) return;
  CSequenceInstance* i = InstanceArg(args);
  if (!i) return;
  i->Play();
  if (!i->finished) return;
  if (i->headDirection >= 0) {
    i->headPosition = i->lastHeadPosition = 0;
  } else if (const CSequence* s = Manager().GetSequenceFromID(i->sequenceIndex)) {
    i->headPosition = i->lastHeadPosition = s->length - 1;
  }
  i->finished = false;
}

void F_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 4, "layer_sequence_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = Layer_FindArg(room, args, 0);
  if (!layer) {
    Error_Report("layer_sequence_create() - could not find specified layer in current room");
    return;
  }
  CSequence* s = Sequence_Resolve(args, 3);
  if (!s) {
    Error_Report("layer_sequence_create() - couldn't find specified sequence\n");
    return;
  }
  CLayerSequenceElement* e = Layer_AllocSequenceElement();
  e->x = static_cast<float>(Arg_GetReal(args, 1));
  e->y = static_cast<float>(Arg_GetReal(args, 2));
  e->sequence = s->id;
  RValue_AssignReal(&result, room->AddLayerElement(layer, e, room == Room_GetCurrent()));
}

// Any element with the id goes; a sequence element's destroy member runs
// first.
void F_Destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, "layer_sequence_destroy")) return;
  const int32_t id = Arg_GetInt32(args, 0);
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  if (CSequenceInstance* i = InstanceArg(args)) Manager().PerformInstanceEvent(i, 1, 0);
  if ((room = Layer_GetTargetRoom())) room->RemoveLayerElement(id, true, false);
}

void F_Exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (!Layer_CheckCount(argc, 2, "layer_sequence_exists")) return;
  const CLayer* layer = Layer_FindArg(Layer_GetTargetRoom(), args, 0);
  if (layer)
    RValue_AssignReal(&result, Layer_HoldsElement(layer, Arg_GetInt32(args, 1), kElementSequence) ? 1 : 0);
}

// Whether the target room has an element playing the sequence asset.
void F_SequenceInstanceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignBool(&result, false);
  if (!Layer_CheckCount(argc, 1, "sequence_instance_exists")) return;
  const int32_t sequence = Arg_GetInt32(args, 0);
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  for (int32_t id : room->sequenceElements) {
    CLayerElement* e = room->FindLayerElement(id);
    if (e && e->kind == kElementSequence && static_cast<CLayerSequenceElement*>(e)->sequence == sequence) {
      RValue_AssignBool(&result, true);
      return;
    }
  }
}

using E = CLayerSequenceElement;
using I = CSequenceInstance;
const LayerBuiltin kBuiltins[] = {
    {"layer_sequence_get_x", F_GetField<"layer_sequence_get_x", &E::x>, 1},
    {"layer_sequence_get_y", F_GetField<"layer_sequence_get_y", &E::y>, 1},
    {"layer_sequence_get_xscale", F_GetField<"layer_sequence_get_xscale", &E::xscale>, 1},
    {"layer_sequence_get_yscale", F_GetField<"layer_sequence_get_yscale", &E::yscale>, 1},
    {"layer_sequence_get_angle", F_GetField<"layer_sequence_get_angle", &E::angle>, 1},
    {"layer_sequence_x", F_SetField<"layer_sequence_x", &E::x, kSequenceChangedPosition>, 2},
    {"layer_sequence_y", F_SetField<"layer_sequence_y", &E::y, kSequenceChangedPosition>, 2},
    {"layer_sequence_xscale", F_SetField<"layer_sequence_xscale", &E::xscale, kSequenceChangedScale>, 2},
    {"layer_sequence_yscale", F_SetField<"layer_sequence_yscale", &E::yscale, kSequenceChangedScale>, 2},
    {"layer_sequence_angle", F_SetField<"layer_sequence_angle", &E::angle, kSequenceChangedAngle>, 2},
    {"layer_sequence_get_headpos", F_GetInstanceFloat<"layer_sequence_get_headpos", &I::headPosition>, 1},
    {"layer_sequence_get_headdir", F_GetHeadDir, 1},
    {"layer_sequence_get_speedscale", F_GetInstanceFloat<"layer_sequence_get_speedscale", &I::speedScale>, 1},
    {"layer_sequence_is_paused", F_GetInstanceFlag<"layer_sequence_is_paused", &I::paused>, 1},
    {"layer_sequence_is_finished", F_GetInstanceFlag<"layer_sequence_is_finished", &I::finished>, 1},
    {"layer_sequence_get_length", F_GetLength, 1},
    {"layer_sequence_get_instance", F_GetInstance, 1},
    {"layer_sequence_get_sequence", F_GetSequence, 1},
    {"layer_sequence_headpos", F_HeadPos, 2},
    {"layer_sequence_headdir", F_HeadDir, 2},
    {"layer_sequence_speedscale", F_SpeedScale, 2},
    {"layer_sequence_pause", F_Pause, 1},
    {"layer_sequence_play", F_Play, 1},
    {"layer_sequence_create", F_Create, 4},
    {"layer_sequence_destroy", F_Destroy, 1},
    {"layer_sequence_exists", F_Exists, 2},
    {"sequence_instance_exists", F_SequenceInstanceExists, 1},
};

}  // namespace

CSequence* Sequence_Resolve(const RValue* args, int32_t i) {
  CSequenceManager& m = Manager();
  const RValue& v = args[i];
  if (v.Kind() == VALUE_OBJECT) {
    KKObjectBase* o = v.obj;
    // The struct keeps its sequence alive, in the table or destroyed.
    return o && o->objectKind == OBJECT_KIND_SEQUENCE ? static_cast<CSequence*>(o) : nullptr;
  }
  if (v.Kind() == VALUE_STRING) return m.FindSequenceByName(v.Text());
  return m.GetSequenceFromID(Arg_GetRefIndex(args, i, REF_SEQUENCE, m.sequenceCapacity(), nullptr, false));
}

void Sequence_RegisterLayerBuiltins() {
  Layer_AddBuiltins(kBuiltins);
}
