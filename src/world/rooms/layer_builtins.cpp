// The builtins that work on whole layers of the layer target room: finding,
// making and destroying layers, their fields, listing layers and elements,
// moving elements, instances on layers and their (de)activation, the forced
// draw depth and the target room itself.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "world/activation.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/rooms/layer_args.h"
#include "world/rooms/room_table.h"

namespace {

constexpr float kDepthLimit = 16000.0f;
// Above this a number names an instance, else an object.
constexpr int32_t kLastObjectIndex = 99999;

// A new script array of the ids; [-1] for none when emptyAsMinusOne.
void ResultIds(RValue& result, std::vector<int32_t> ids, bool emptyAsMinusOne) {
  if (ids.empty() && emptyAsMinusOne) ids.push_back(-1);
  RValueArray* a = RValue_NewArray(&result, static_cast<int32_t>(ids.size()));
  if (!a) return;
  for (size_t k = 0; k < ids.size(); ++k) RValue_AssignReal(&a->items[k], ids[k]);
}

// The layer of argument 0 in the target room, after the preset and the
// count check; the console line (when given) for a layer missing from a
// room.
CLayer* LayerOf(RValue& result, double preset, int argc, int expected, const char* name, RValue* args,
                const char* missing = nullptr) {
  RValue_AssignReal(&result, preset);
  if (!Layer_CheckCount(argc, expected, name)) return nullptr;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = Layer_FindArg(room, args, 0);
  if (!layer && room && missing) DebugConsole->Output("%s() - %s\n", name, missing);
  return layer;
}

constexpr char kNotInRoom[] = "could not find specified layer in current room";

void F_LayerGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, "layer_get_id")) return;
  CRoom* room = Layer_GetTargetRoom();
  const char* name = Arg_GetString(args, 0);
  if (CLayer* l = room ? room->FindLayerByName(name) : nullptr) RValue_AssignReal(&result, l->id);
}

void F_LayerGetIdAtDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Layer_CheckCountText(argc, 1, "layer_get_id_at_depth() - takes a single argument")) return;
  const int32_t depth = Arg_GetInt32(args, 0);
  std::vector<int32_t> ids;
  if (CRoom* room = Layer_GetTargetRoom())
    for (const CLayer* l = room->layers.first; l; l = l->next)
      if (l->depth == depth && !l->automatic) ids.push_back(l->id);
  ResultIds(result, ids, true);
}

void F_LayerGetDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* name = "layer_get_depth";
  if (CLayer* l = LayerOf(result, -1, argc, 1, name, args, "layer not found in current room"))
    RValue_AssignReal(&result, l->depth);
}

// A layer of no room: made and numbered, but nothing holds it.
CLayer* RoomlessLayer(int32_t depth, const char* name) {
  CLayer* l = Layer_AllocLayer();
  l->id = Layer_NextLayerId();
  l->depth = depth;
  if (name) l->name = MemoryManager_StrDup(name);
  return l;
}

void F_LayerCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 1) {
    Error_Report("layer_create() - must have at least 1 argument");
    return;
  }
  const int32_t depth = Arg_GetInt32(args, 0);
  const char* name = argc >= 2 ? Arg_GetString(args, 1) : nullptr;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* l = room ? room->CreateLayer(depth, name) : RoomlessLayer(depth, name);
  if (!name) {
    // At most "_layer_ffffffff": 15 characters.
    char made[16];
    std::snprintf(made, sizeof made, "%s_%x", "_layer", static_cast<uint32_t>(l->id));
    l->name = MemoryManager_StrDup(made);
  }
  RValue_AssignReal(&result, l->id);
}

void F_LayerDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CLayer* l = LayerOf(result, -1, argc, 1, "layer_destroy", args, "layer not found in current room"))
    Layer_GetTargetRoom()->DestroyLayer(l->id);
}

void F_LayerDestroyInstances(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCountText(argc, 1, "layer_destroy_instances() - takes one argument")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = Layer_FindArg(room, args, 0);
  if (!layer) {
    if (room) DebugConsole->Output("layer_destroy_instances() - can't find specified layer\n");
    return;
  }
  // Destroy events may change the list: the ids are taken first.
  std::vector<int32_t> ids;
  for (const CLayerElement* e = layer->elements.first; e; e = e->next)
    if (e->kind == kElementInstance) ids.push_back(e->id);
  for (int32_t id : ids) room->RemoveLayerElement(id, false, true);
}

// Another room's layer takes an element holding only the instance id; the
// instance joins it when that room starts. An element the room already has
// for the id leaves its layer first.
void AddInstanceToOtherRoom(CRoom* room, CLayer* layer, int32_t instanceId) {
  if (CLayerInstanceElement* old = room->instanceMap.Get(instanceId); old && old->layer) {
    CLayer* named = room->FindLayerByID(old->layer->id);
    if (named && named != old->layer) {
      DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instanceId,
                           named->id);
    } else if (named) {
      room->RemoveElement(named, old, false);
      // The target layer is kept even when this emptied it.
      if (named != layer && named->automatic && named->elements.count == 0) room->DestroyLayer(named->id);
    }
  }
  CLayerInstanceElement* e = Layer_AllocInstanceElement();
  e->instanceId = instanceId;
  e->id = Layer_NextElementId();
  room->InsertElement(layer, e, false);
}

void F_LayerAddInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, "layer_add_instance")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = Layer_FindArg(room, args, 0);
  if (!layer) {
    if (room) Error_Report("layer_add_instance() - could not find specified layer in current room");
    return;
  }
  const int32_t id = Arg_GetInt32(args, 1);
  if (room != Room_GetCurrent()) return AddInstanceToOtherRoom(room, layer, id);
  CInstance* instance = Instance_Find(id);
  if (!instance) {
    Error_Report("layer_add_instance() - could not find specified instance");
    return;
  }
  // Taken off its own automatic layer, the instance would empty and free
  // the layer it is about to join.
  if (instance->Has(INSTANCE_ON_LAYER) && instance->layer == layer->id) return;
  room->RemoveInstanceFromLayer(instance);
  room->AddInstanceToLayer(layer, instance);
}

void F_LayerHasInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignBool(&result, false);
  if (!Layer_CheckCount(argc, 2, "layer_has_instance")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = Layer_FindArg(room, args, 0);
  if (!layer) {
    if (room) DebugConsole->Output("layer_has_instance() - %s\n", kNotInRoom);
    return;
  }
  const int32_t c = Arg_GetInt32(args, 1);
  bool found = false;
  if (c > kLastObjectIndex) {
    const CInstance* i = Instance_Find(c);
    if (!i) {
      DebugConsole->Output("layer_has_instance() - could not find specified instance\n");
      return;
    }
    found = i->Has(INSTANCE_ON_LAYER) && i->layer == layer->id;
  } else {
    for (const CLayerElement* e = layer->elements.first; e && !found; e = e->next)
      if (e->kind == kElementInstance) {
        const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->instance;
        found = i && i->IsOfObject(c);
      }
  }
  RValue_AssignBool(&result, found);
}

void F_LayerSetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CLayer* l = LayerOf(result, -1, argc, 2, "layer_set_visible", args, kNotInRoom))
    l->visible = Arg_GetBool(args, 1);
}

void F_LayerGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CLayer* l = LayerOf(result, 0, argc, 1, "layer_get_visible", args, kNotInRoom))
    RValue_AssignReal(&result, l->visible ? 1 : 0);
}

void F_LayerExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (LayerOf(result, 0, argc, 1, "layer_exists", args)) RValue_AssignReal(&result, 1);
}

// The float fields of a layer: setters (-1) and getters (0 when not found).
template <BuiltinName kName, float CLayer::*kField>
void F_LayerSetFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CLayer* l = LayerOf(result, -1, argc, 2, kName.text, args)) l->*kField = Arg_GetFloat(args, 1);
}

template <BuiltinName kName, float CLayer::*kField>
void F_LayerGetFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CLayer* l = LayerOf(result, 0, argc, 1, kName.text, args)) RValue_AssignReal(&result, l->*kField);
}

void F_LayerScriptBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CLayer* l = LayerOf(result, -1, argc, 2, "layer_script_begin", args);
  if (!l) return;
  l->SetBeginScript(&args[1]);
  if (l->HasBeginScript()) Layer_EnsureScriptInstance();
}

void F_LayerScriptEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CLayer* l = LayerOf(result, -1, argc, 2, "layer_script_end", args);
  if (!l) return;
  l->SetEndScript(&args[1]);
  if (l->HasEndScript()) Layer_EnsureScriptInstance();
}

void F_LayerGetScriptBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CLayer* l = LayerOf(result, -1, argc, 1, "layer_get_script_begin", args))
    RValue_Assign(&result, &l->beginScript);
}

void F_LayerGetScriptEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CLayer* l = LayerOf(result, -1, argc, 1, "layer_get_script_end", args))
    RValue_Assign(&result, &l->endScript);
}

void F_LayerShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CLayer* l = LayerOf(result, -1, argc, 2, "layer_shader", args)) l->shader = Arg_GetInt32(args, 1);
}

void F_LayerGetShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CLayer* l = LayerOf(result, -1, argc, 1, "layer_get_shader", args))
    RValue_AssignReal(&result, l->shader);
}

void F_LayerGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCountText(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
  if (CLayer* l = Layer_FindArg(Layer_GetTargetRoom(), args, 0))
    RValue_SetString(&result, l->name ? l->name : "");
}

void F_LayerDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCountText(argc, 2, "layer_depth() - wrong number of parameters")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  CLayer* layer = Layer_FindArg(room, args, 0);
  if (!layer) {
    DebugConsole->Output("layer_depth() - can't find specified layer\n");
    return;
  }
  const int32_t depth = Arg_GetInt32(args, 1);
  if (depth == layer->depth) return;
  room->SetLayerDepth(layer, depth, false);
  for (const CLayerElement* e = layer->elements.first; e; e = e->next) {
    if (e->kind != kElementInstance) continue;
    if (CInstance* i = static_cast<const CLayerInstanceElement*>(e)->instance) {
      i->depth = static_cast<float>(depth);
      Run_AddPendingDepthChange(i);
    }
  }
}

void F_LayerGetAll(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCountText(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  std::vector<int32_t> ids;
  for (const CLayer* l = room->layers.first; l; l = l->next)
    if (!l->automatic) ids.push_back(l->id);
  ResultIds(result, ids, false);
}

void F_LayerGetAllElements(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCountText(argc, 1, "layer_get_all_elements() - takes one argument")) return;
  CRoom* room = Layer_GetTargetRoom();
  const CLayer* layer = Layer_FindArg(room, args, 0);
  if (!layer) {
    if (room) DebugConsole->Output("layer_get_all_elements() - can't find specified layer\n");
    return;
  }
  std::vector<int32_t> ids;
  for (const CLayerElement* e = layer->elements.first; e; e = e->next) {
    const CInstance* i =
        e->kind == kElementInstance ? static_cast<const CLayerInstanceElement*>(e)->instance : nullptr;
    if (!i || !i->Has(INSTANCE_GONE)) ids.push_back(e->id);
  }
  ResultIds(result, ids, false);
}

// The element of argument 0 (a single argument) in the target room; null
// after the console line for no room or no element.
CLayerElement* ElementOf(RValue& result, int argc, RValue* args, const char* name) {
  RValue_AssignReal(&result, -1);
  if (argc != 1) {
    Error_Report("%s() - takes a single parameter", name);
    return nullptr;
  }
  CRoom* room = Layer_GetTargetRoom();
  if (!room) {
    DebugConsole->Output("%s() - room is invalid\n", name);
    return nullptr;
  }
  CLayerElement* e = room->FindLayerElement(Arg_GetInt32(args, 0));
  if (!e) DebugConsole->Output("%s() - can't find specified element\n", name);
  return e;
}

void F_LayerGetElementLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* name = "layer_get_element_layer";
  CLayerElement* e = ElementOf(result, argc, args, name);
  if (!e) return;
  if (!e->layer) {
    DebugConsole->Output("%s() - element is not on a valid layer\n", name);
    return;
  }
  RValue_AssignReal(&result, e->layer->id);
}

void F_LayerGetElementType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CLayerElement* e = ElementOf(result, argc, args, "layer_get_element_type"))
    RValue_AssignReal(&result, e->kind);
}

void F_LayerElementMove(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCountText(argc, 2, "layer_element_move() - takes two parameters")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) {
    DebugConsole->Output("layer_element_move() - room is invalid\n");
    return;
  }
  CLayerElement* e = room->FindLayerElement(Arg_GetInt32(args, 0));
  if (!e) {
    DebugConsole->Output("layer_element_move() - can't find specified element\n");
    return;
  }
  CLayer* target = room->FindLayerByID(Arg_GetInt32(args, 1));
  if (!target) {
    DebugConsole->Output("layer_element_move() - can't find target layer\n");
    return;
  }
  if (e->layer == target) return;
  if (e->layer) e->layer->elements.Unlink(e);
  CInstance* instance =
      e->kind == kElementInstance ? static_cast<CLayerInstanceElement*>(e)->instance : nullptr;
  if (instance) {
    instance->layer = target->id;
    instance->SetFlag(INSTANCE_ON_LAYER, true);
  }
  room->InsertElement(target, e, false);
  if (instance) room->ResortInstanceElement(instance);
}

void F_LayerInstanceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -4);
  if (!Layer_CheckCount(argc, 1, "layer_instance_get_instance")) return;
  CRoom* room = Layer_GetTargetRoom();
  const int32_t id = Arg_GetInt32(args, 0);
  const CLayerElement* e = room ? room->FindLayerElement(id) : nullptr;
  if (e && e->kind == kElementInstance)
    RValue_ConstructRefTyped(&result, REF_INSTANCE, static_cast<const CLayerInstanceElement*>(e)->instanceId);
}

void F_LayerForceDrawDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Layer_CheckCountText(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
  LayerGlobals& g = Layer_Globals();
  g.forceDrawDepth = Arg_GetBool(args, 0);
  g.forcedDepth = std::clamp(static_cast<float>(Arg_GetInt32(args, 1)), -kDepthLimit, kDepthLimit);
}

void F_LayerIsDrawDepthForced(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, Layer_Globals().forceDrawDepth ? 1 : 0);
}

void F_LayerGetForcedDepth(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, Layer_Globals().forcedDepth);
}

void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Layer_Globals().targetRoom = Arg_GetInt32(args, 0);
}

void F_LayerGetTargetRoom(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, Layer_Globals().targetRoom);
}

void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue*) {
  Layer_Globals().targetRoom = -1;
}

// The element order puts active instances first and deactivated ones last,
// so each walk stops at the first instance already in the wanted state.
void SetLayerActive(RValue& result, int argc, RValue* args, const char* name, bool active) {
  CLayer* layer = LayerOf(result, 0, argc, 1, name, args);
  if (!layer) return;
  for (CLayerElement* e = active ? layer->elements.last : layer->elements.first; e;
       e = active ? e->prev : e->next) {
    if (e->kind != kElementInstance) continue;
    CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
    if (!i) continue;
    if (i->Has(INSTANCE_DEACTIVATED) != active) break;
    i->SetDeactivated(!active);
    Activation_AddPending(i);
  }
}

void F_InstanceActivateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  SetLayerActive(result, argc, args, "instance_activate_layer", true);
}

void F_InstanceDeactivateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  SetLayerActive(result, argc, args, "instance_deactivate_layer", false);
}

const LayerBuiltin kLayerBuiltins[] = {
    {"layer_get_id", F_LayerGetId, 1},
    {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1},
    {"layer_get_depth", F_LayerGetDepth, 1},
    {"layer_create", F_LayerCreate, 2},
    {"layer_destroy", F_LayerDestroy, 1},
    {"layer_destroy_instances", F_LayerDestroyInstances, 1},
    {"layer_add_instance", F_LayerAddInstance, 2},
    {"layer_has_instance", F_LayerHasInstance, 2},
    {"layer_set_visible", F_LayerSetVisible, 2},
    {"layer_get_visible", F_LayerGetVisible, 1},
    {"layer_exists", F_LayerExists, 1},
    {"layer_x", F_LayerSetFloat<"layer_x", &CLayer::x>, 2},
    {"layer_y", F_LayerSetFloat<"layer_y", &CLayer::y>, 2},
    {"layer_hspeed", F_LayerSetFloat<"layer_hspeed", &CLayer::hspeed>, 2},
    {"layer_vspeed", F_LayerSetFloat<"layer_vspeed", &CLayer::vspeed>, 2},
    {"layer_get_x", F_LayerGetFloat<"layer_get_x", &CLayer::x>, 1},
    {"layer_get_y", F_LayerGetFloat<"layer_get_y", &CLayer::y>, 1},
    {"layer_get_hspeed", F_LayerGetFloat<"layer_get_hspeed", &CLayer::hspeed>, 1},
    {"layer_get_vspeed", F_LayerGetFloat<"layer_get_vspeed", &CLayer::vspeed>, 1},
    {"layer_script_begin", F_LayerScriptBegin, 2},
    {"layer_script_end", F_LayerScriptEnd, 2},
    {"layer_get_script_begin", F_LayerGetScriptBegin, 1},
    {"layer_get_script_end", F_LayerGetScriptEnd, 1},
    {"layer_shader", F_LayerShader, 2},
    {"layer_get_shader", F_LayerGetShader, 1},
    {"layer_get_name", F_LayerGetName, 1},
    {"layer_depth", F_LayerDepth, 2},
    {"layer_get_all", F_LayerGetAll, 0},
    {"layer_get_all_elements", F_LayerGetAllElements, 1},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1},
    {"layer_get_element_type", F_LayerGetElementType, 1},
    {"layer_element_move", F_LayerElementMove, 2},
    {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0},
    {"layer_set_target_room", F_LayerSetTargetRoom, 1},
    {"layer_get_target_room", F_LayerGetTargetRoom, 0},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0},
    {"instance_activate_layer", F_InstanceActivateLayer, 1},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1},
};

}  // namespace

void Layer_AddLayerBuiltins() {
  Layer_AddBuiltins(kLayerBuiltins);
}
