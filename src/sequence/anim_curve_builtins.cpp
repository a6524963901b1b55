// The animcurve_ builtins. Each sets its result first and checks its own
// argument count; curves are taken as struct values (told by object kind)
// or as ids and animcurve references.
#include <cstring>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "sequence/anim_curve.h"
#include "sequence/sequence_builtins.h"

namespace {

CAnimCurveManager& Curves() {
  return CAnimCurveManager::Get();
}

bool IsStruct(const RValue& v) {
  return v.Kind() == VALUE_OBJECT;
}

template <class T>
T* StructOfKind(const RValue& v, int32_t kind) {
  return RValue_IsObjectOfKind(&v, kind) ? static_cast<T*>(v.obj) : nullptr;
}

constexpr auto CountIs = SequenceBuiltin_CountIs;

int32_t CurveIdArg(const RValue* args, int32_t i, bool quiet) {
  return Arg_GetRefIndex(args, i, REF_ANIMCURVE, Curves().Capacity(), nullptr, quiet);
}

void F_AnimcurveCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, -1);
  CAnimCurve* curve = Curves().CreateCurve();
  if (!curve) {
    Error_Report("animcurve_create() - could not create new curve");
    return;
  }
  RValue_SetObject(&result, curve);
}

void F_AnimcurveDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "animcurve_destroy() - requires a curve ID or object")) return;
  CAnimCurve* curve = IsStruct(args[0]) ? StructOfKind<CAnimCurve>(args[0], OBJECT_KIND_ANIMCURVE)
                                        : Curves().GetCurveFromID(CurveIdArg(args, 0, false));
  if (!curve) {
    Error_Report("animcurve_destroy() - specified curve not valid");
    return;
  }
  if (curve->fromDataFile) {
    Error_Report("animcurve_destroy() - can't delete a curve created in the IDE");
    return;
  }
  Curves().DestroyCurve(curve);
}

void F_AnimcurveExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "animcurve_exists() - requires an animcurve ID or struct")) return;
  bool exists;
  if (IsStruct(args[0]))
    exists = Curves().ContainsCurve(StructOfKind<CAnimCurve>(args[0], OBJECT_KIND_ANIMCURVE));
  else
    exists = Curves().GetCurveFromID(CurveIdArg(args, 0, true)) != nullptr;
  RValue_AssignReal(&result, exists ? 1 : 0);
}

void F_AnimcurveGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "animcurve_get() - requires a curve ID")) return;
  CAnimCurve* curve = AnimCurve_Resolve(args, 0);
  if (!curve) {
    Error_Report("animcurve_get() - specified curve not valid");
    return;
  }
  RValue_SetObject(&result, curve);
}

// The first channel, in list order, of exactly that name; -1 when none.
int32_t ChannelIndexByName(const CAnimCurve* curve, const char* name) {
  for (size_t k = 0; k < curve->channels.size(); ++k) {
    const CAnimCurveChannel* c = curve->channels[k];
    if (c && c->Name() && std::strcmp(c->Name(), name) == 0) return static_cast<int32_t>(k);
  }
  return -1;
}

void F_AnimcurveGetChannel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 2, "animcurve_get_channel() - wrong number of arguments")) return;
  CAnimCurve* curve;
  if (IsStruct(args[0])) {
    curve = StructOfKind<CAnimCurve>(args[0], OBJECT_KIND_ANIMCURVE);
    if (!curve) {
      Error_Report(
          "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
      return;
    }
  } else {
    curve = Curves().GetCurveFromID(Arg_GetInt32(args, 0));
    if (!curve) return;
  }
  int32_t index;
  if (args[1].Kind() == VALUE_STRING) {
    index = ChannelIndexByName(curve, args[1].Text());
    if (index < 0) return;
  } else {
    index = Arg_GetInt32(args, 1);
    if (index < 0 || static_cast<size_t>(index) >= curve->channels.size()) {
      Error_Report("animcurve_get_channel() - specified channel index out of range");
      return;
    }
  }
  CAnimCurveChannel* channel = curve->channels[static_cast<size_t>(index)];
  if (!channel) {
    Error_Report("animcurve_get_channel() - specified channel is invalid");
    return;
  }
  RValue_SetObject(&result, channel);
}

void F_AnimcurveGetChannelIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 2, "animcurve_get_channel_index() - wrong number of arguments")) return;
  const CAnimCurve* curve = AnimCurve_Resolve(args, 0);
  if (!curve) {
    Error_Report("animcurve_get_channel_index() - specified curve not valid");
    return;
  }
  if (args[1].Kind() != VALUE_STRING) {
    Error_Report("animcurve_get_channel_index() - channel name must be a string");
    return;
  }
  const int32_t index = ChannelIndexByName(curve, args[1].Text());
  if (index >= 0) RValue_AssignReal(&result, index);
}

void F_AnimcurveChannelNew(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetObject(&result, new CAnimCurveChannel());
}

void F_AnimcurvePointNew(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetObject(&result, new CCurvePoint());
}

void F_AnimcurveChannelEvaluate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (!CountIs(argc, 2, "animcurvechannel_evaluate() - wrong number of arguments")) return;
  CAnimCurveChannel* channel = StructOfKind<CAnimCurveChannel>(args[0], OBJECT_KIND_ANIMCURVE_CHANNEL);
  if (!channel) {
    Error_Report("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    return;
  }
  RValue_AssignReal(&result, channel->Evaluate(Arg_GetFloat(args, 1)));
}

}  // namespace

CAnimCurve* AnimCurve_Resolve(const RValue* args, int32_t i) {
  if (IsStruct(args[i])) return StructOfKind<CAnimCurve>(args[i], OBJECT_KIND_ANIMCURVE);
  return Curves().GetCurveFromID(CurveIdArg(args, i, false));
}

void AnimCurve_RegisterBuiltins() {
  Code_Function_Add("animcurve_create", F_AnimcurveCreate, 0);
  Code_Function_Add("animcurve_destroy", F_AnimcurveDestroy, 1);
  Code_Function_Add("animcurve_exists", F_AnimcurveExists, 1);
  Code_Function_Add("animcurve_get", F_AnimcurveGet, 1);
  Code_Function_Add("animcurve_get_channel", F_AnimcurveGetChannel, 2);
  Code_Function_Add("animcurve_get_channel_index", F_AnimcurveGetChannelIndex, 2);
  Code_Function_Add("animcurve_channel_new", F_AnimcurveChannelNew, 0);
  Code_Function_Add("animcurve_point_new", F_AnimcurvePointNew, 0);
  Code_Function_Add("animcurve_channel_evaluate", F_AnimcurveChannelEvaluate, 2);
}
