// fx_* and layer_*fx: scripts make FX objects, read and write their
// parameters and put them on layers.
#include <cstring>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "effects/effects_manager.h"
#include "world/effects/layer_effects.h"
#include "world/rooms/layer_args.h"

namespace {

using Args = RValue*;

EffectInstance* FxArg(const RValue* args, int32_t i) {
  return EffectsManager::EffectOf(&args[i]);
}

// The FX object of argument 0 after the count check, or null after the
// error named by `what` ("parameter" or "first parameter").
EffectInstance* CheckedFx(int argc, int expected, const char* name, const char* what, const RValue* args) {
  if (expected >= 0 ? argc != expected : argc < -expected) {
    Error_Report("%s() - wrong number of arguments", name);
    return nullptr;
  }
  EffectInstance* fx = FxArg(args, 0);
  if (!fx) Error_Report("%s() - %s should be an FX object", name, what);
  return fx;
}

void CopyMember(EffectInstance* fx, const char* name, RValue* out) {
  const RValue* member = fx->host ? Struct_FindMember(fx->host, name, nullptr) : nullptr;
  if (member)
    RValue_CopyAssign(out, member);
  else
    RValue_AssignUndefined(out);
}

void F_FxCreate(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (argc != 1) return Error_Report("fx_create() - wrong number of arguments");
  if (EffectInstance* fx = LayerEffects::CreateEffect(Arg_GetString(args, 0))) RValue_SetObject(&result, fx);
}

void F_FxGetName(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (EffectInstance* fx = CheckedFx(argc, 1, "fx_get_name", "parameter", args))
    RValue_SetString(&result, fx->info->name.c_str());
}

void F_FxGetParameterNames(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  EffectInstance* fx = CheckedFx(argc, 1, "fx_get_parameter_names", "parameter", args);
  if (!fx || fx->info->params.empty()) return;
  const int32_t n = static_cast<int32_t>(fx->info->params.size());
  RValue_NewArray(&result, n);
  for (int32_t k = 0; k < n; ++k)
    RValue_SetString(RValue_ArrayElement(&result, k), fx->info->params[k].name.c_str());
}

void F_FxGetParameter(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  EffectInstance* fx = CheckedFx(argc, 2, "fx_get_parameter", "first parameter", args);
  const char* name = fx ? Arg_GetString(args, 1) : nullptr;
  if (fx && fx->info->FindParam(name)) CopyMember(fx, name, &result);
}

void F_FxGetParameters(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  EffectInstance* fx = CheckedFx(argc, 1, "fx_get_parameters", "parameter", args);
  if (!fx) return;
  KKObjectBase* out = Struct_New(&result);
  GCRootGuard root(out);
  out->className = "EffectParameterObject";
  RValue protoValue;
  KKObjectBase* proto = Struct_New(&protoValue);
  proto->className = "[[EffectParameterObject]]";
  proto->objectKind = OBJECT_KIND_PROTOTYPE;
  out->SetPrototype(proto);
  for (const EffectParam& p : fx->info->params) {
    RValue value;
    CopyMember(fx, p.name.c_str(), &value);
    Effect_SetMember(out, p.name.c_str(), &value);
  }
}

void F_FxGetSingleLayer(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  EffectInstance* fx = CheckedFx(argc, 1, "fx_get_single_layer", "parameter", args);
  if (!fx) return;
  const RValue* v = fx->host ? Struct_FindMember(fx->host, "tqAffectsSingleLayerOnly", nullptr) : nullptr;
  bool on = false;
  if (v) on = v->Kind() == VALUE_INT32 ? v->i32 != 0 : Arg_GetBool(v, 0);
  RValue_AssignReal(&result, on ? 1 : 0);
}

void F_FxSetParameter(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  EffectInstance* fx = CheckedFx(argc, -3, "fx_set_parameter", "first parameter", args);
  const char* name = fx ? Arg_GetString(args, 1) : nullptr;
  if (!fx || !fx->info->FindParam(name)) return;
  if (argc == 3) return Effect_SetMember(fx->host, name, &args[2]);
  RValue values;
  RValue_NewArray(&values, argc - 2);
  for (int i = 2; i < argc; ++i) RValue_CopyAssign(RValue_ArrayElement(&values, i - 2), &args[i]);
  Effect_SetMember(fx->host, name, &values);
}

void F_FxSetParameters(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  EffectInstance* fx = CheckedFx(argc, 2, "fx_set_parameters", "first parameter", args);
  if (!fx) return;
  KKObjectBase* from = RValue_GetObject(&args[1]);
  if (!from || from->objectKind != OBJECT_KIND_STRUCT)
    return Error_Report("fx_set_parameters() - second parameter should be a parameter struct");
  for (const EffectParam& p : fx->info->params) {
    const RValue* value = Struct_FindMember(from, p.name.c_str(), nullptr);
    if (value) {
      RValue copy = *value;
      Effect_SetMember(fx->host, p.name.c_str(), &copy);
    }
  }
}

void F_FxSetSingleLayer(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  EffectInstance* fx = CheckedFx(argc, 2, "fx_set_single_layer", "first parameter", args);
  if (!fx) return;
  RValue v;
  Effect_AssignInt32(&v, Arg_GetBool(args, 1) ? 1 : 0);
  Effect_SetMember(fx->host, "tqAffectsSingleLayerOnly", &v);
}

// The layer of argument 0 in the room the layer builtins act on.
CLayer* LayerArg(const RValue* args, CRoom** room) {
  *room = Layer_GetTargetRoom();
  return *room ? Layer_FindArg(*room, args, 0) : nullptr;
}

bool CountIs(int argc, int expected, const char* name) {
  if (argc == expected) return true;
  Error_Report("%s() - wrong number of arguments", name);
  return false;
}

void F_LayerSetFx(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 2, "layer_set_fx")) return;
  if (!FxArg(args, 1)) return Error_Report("layer_set_fx() - second parameter should be an FX object");
  CRoom* room = nullptr;
  if (CLayer* layer = LayerArg(args, &room)) {
    layer->SetEffect(&args[1]);
    room->AddEffectLayer(layer->id);
  }
}

void F_LayerGetFx(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "layer_get_fx")) return;
  CRoom* room = nullptr;
  CLayer* layer = LayerArg(args, &room);
  if (layer && EffectsManager::IsEffectValue(&layer->effect)) RValue_CopyAssign(&result, &layer->effect);
}

void F_LayerClearFx(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "layer_clear_fx")) return;
  CRoom* room = nullptr;
  if (CLayer* layer = LayerArg(args, &room)) {
    RValue undefined(RValue::EmptyKind{VALUE_UNDEFINED});
    layer->SetEffect(&undefined);
    room->RemoveEffectLayer(layer->id);
  }
}

void F_LayerEnableFx(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 2, "layer_enable_fx")) return;
  CRoom* room = nullptr;
  if (CLayer* layer = LayerArg(args, &room)) layer->effectRequested = Arg_GetBool(args, 1);
}

void F_LayerFxIsEnabled(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "layer_fx_is_enabled")) return;
  CRoom* room = nullptr;
  CLayer* layer = LayerArg(args, &room);
  RValue_AssignReal(&result, !layer || layer->effectRequested ? 1 : 0);
}

struct Row {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};

const Row kBuiltins[] = {
    {"fx_create", F_FxCreate, 1},
    {"fx_get_name", F_FxGetName, 1},
    {"fx_get_parameter_names", F_FxGetParameterNames, 1},
    {"fx_get_parameter", F_FxGetParameter, 2},
    {"fx_get_parameters", F_FxGetParameters, 1},
    {"fx_get_single_layer", F_FxGetSingleLayer, 1},
    {"fx_set_parameter", F_FxSetParameter, -1},
    {"fx_set_parameters", F_FxSetParameters, 2},
    {"fx_set_single_layer", F_FxSetSingleLayer, 2},
    {"layer_set_fx", F_LayerSetFx, 2},
    {"layer_get_fx", F_LayerGetFx, 1},
    {"layer_clear_fx", F_LayerClearFx, 1},
    {"layer_enable_fx", F_LayerEnableFx, 2},
    {"layer_fx_is_enabled", F_LayerFxIsEnabled, 1},
};

}  // namespace

void Effects_RegisterBuiltins() {
  for (const Row& row : kBuiltins) Code_Function_Add(row.name, row.function, row.argumentCount);
}
