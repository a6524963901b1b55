// The view of evaluation nodes: scripts read what the tracks produced at
// the head and may overwrite it before drawing, until the next evaluation.
// Node colours are stored r, g, b, a and shown as [a, r, g, b].
#include "sequence/sequence_views.h"
#include "sequence/track_eval.h"
#include "sequence/view_access.h"

using namespace seqview;

namespace {

using N = TrackEvalNode;

KKObjectBase* g_nodePrototype = nullptr;

// The stored float of each script colour element.
constexpr int32_t kColourIndex[4] = {3, 0, 1, 2};
constexpr uint32_t kMatrixBits = 0x4000 | 0x8000 | 0x100;

// A transform value: the matrix is composed again from the node's values,
// and whatever matrix a script stored is gone.
// The field takes the value and counts as set by the script; null when an
// index was given.
template <float TrackEvalNode::*Field, uint8_t kOverride>
N* Override(CInstance* self, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return nullptr;
  N* n = Self<N>(self);
  n->*Field = FloatOf(args[0]);
  n->overrideFlags |= kOverride;
  return n;
}

template <float TrackEvalNode::*Field, uint8_t kOverride>
RValue& SetTransform(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (N* n = Override<Field, kOverride>(self, argc, args)) {
    n->matrix = Matrix44::Identity();
    TrackEvalNode_BuildMatrix(&n->matrix, n->posx, n->posy, n->scalex, n->scaley, n->rotation, n->xorigin,
                              n->yorigin);
  }
  return result;
}

template <float TrackEvalNode::*Field, uint8_t kOverride>
RValue& SetValue(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  Override<Field, kOverride>(self, argc, args);
  return result;
}

RValue& GetMatrix(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  const float* m = Self<N>(self)->matrix.data();
  double values[16];
  for (int k = 0; k < 16; ++k) values[k] = m[k];
  ReturnNumbers(result, values, 16, GetterIndex(argc, args));
  return result;
}

RValue& SetMatrix(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  N* n = Self<N>(self);
  float* m = n->matrix.data();
  const int32_t index = SetterIndex(argc, args);
  if (index != kNoArrayIndex) {
    if (index < 0 || index > 15) {
      Error_Report("Trying to access index %d from an array with 16 elements", index);
      return result;
    }
    m[index] = FloatOf(args[0]);
  } else {
    const RValueArray* a = ArrayOf(args[0]);
    if (!a || !a->items || a->length != 16) {
      Error_Report("Invalid array passed to matrix property");
      return result;
    }
    for (int k = 0; k < 16; ++k) m[k] = FloatOf(&a->items[k]);
  }
  n->paramsSet |= kMatrixBits;
  return result;
}

template <float (TrackEvalNode::*Field)[4]>
RValue& GetColour(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  const float* c = Self<N>(self)->*Field;
  double values[4];
  for (int k = 0; k < 4; ++k) values[k] = c[kColourIndex[k]];
  ReturnNumbers(result, values, 4, GetterIndex(argc, args));
  return result;
}

// One element changes that float alone; a whole colour (an array, or a
// packed number with alpha in the top byte) also marks the parameter set.
template <float (TrackEvalNode::*Field)[4], uint32_t kBit>
RValue& SetColour(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  N* n = Self<N>(self);
  float* c = n->*Field;
  const int32_t index = SetterIndex(argc, args);
  if (index != kNoArrayIndex) {
    if (index < 0 || index > 3) {
      Error_Report("Trying to access index %d from an array with 4 elements", index);
      return result;
    }
    c[kColourIndex[index]] = FloatOf(args[0]);
    return result;
  }
  const RValue* v = args[0];
  if (v->Kind() == VALUE_ARRAY) {
    const RValueArray* a = v->array;
    if (!a || !a->items || a->length != 4) {
      Error_Report(kBit == 0x400 ? "Invalid array passed to colorMultiply property"
                                 : "Invalid array passed to colorAdd property");
      return result;
    }
    for (int k = 0; k < 4; ++k) c[kColourIndex[k]] = FloatOf(&a->items[k]);
  } else {
    const uint32_t packed = PackedColourOf(v);
    c[3] = static_cast<float>((packed >> 24 & 0xFFu) / 255.0);
    c[0] = static_cast<float>((packed >> 16 & 0xFFu) / 255.0);
    c[1] = static_cast<float>((packed >> 8 & 0xFFu) / 255.0);
    c[2] = static_cast<float>((packed & 0xFFu) / 255.0);
  }
  n->paramsSet |= kBit;
  return result;
}

int32_t TrackType(const N* n) {
  return n->track ? n->track->type : 0;
}

// A value of one track kind: what the node holds for that kind, else
// `otherwise`.
template <class V, V TrackEvalNode::*Field, int32_t kType, int32_t kOtherwise = -1>
RValue& GetKindValue(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(GetterIndex(argc, args))) return result;
  const N* n = Self<N>(self);
  RValue_AssignReal(&result, TrackType(n) == kType ? static_cast<double>(n->*Field) : kOtherwise);
  return result;
}

template <float TrackEvalNode::*Field, uint32_t kBit>
RValue& SetTextValue(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  N* n = Self<N>(self);
  if (TrackType(n) != TRACK_TEXT) return result;
  n->*Field = FloatOf(args[0]);
  n->paramsSet |= kBit;
  return result;
}

RValue& GetSequence(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(GetterIndex(argc, args))) return result;
  const N* n = Self<N>(self);
  ReturnObject(result, TrackType(n) == TRACK_SEQUENCE ? n->sequence : nullptr);
  return result;
}

RValue& GetTrack(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) ReturnObject(result, Self<N>(self)->track);
  return result;
}

RValue& GetParent(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) ReturnObject(result, Self<N>(self)->parent);
  return result;
}

RValue& GetChildren(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  std::vector<KKObjectBase*> list;
  for (TrackEvalNode* c = Self<N>(self)->firstChild; c; c = c->nextSibling) list.push_back(c);
  ReturnObjects(result, list, GetterIndex(argc, args));
  return result;
}

const KKObjectBase::PropertyEntry kNodeProperties[] = {
    {"posx", GetNumber<N, float, &N::posx>, SetTransform<&N::posx, 0>},
    {"posy", GetNumber<N, float, &N::posy>, SetTransform<&N::posy, 0>},
    {"rotation", GetNumber<N, float, &N::rotation>, SetTransform<&N::rotation, 0>},
    {"scalex", GetNumber<N, float, &N::scalex>, SetTransform<&N::scalex, 0>},
    {"scaley", GetNumber<N, float, &N::scaley>, SetTransform<&N::scaley, 0>},
    {"xorigin", GetNumber<N, float, &N::xorigin>, SetTransform<&N::xorigin, kOverrideXOrigin>},
    {"yorigin", GetNumber<N, float, &N::yorigin>, SetTransform<&N::yorigin, kOverrideYOrigin>},
    {"gain", GetNumber<N, float, &N::gain>, SetValue<&N::gain, 0>},
    {"pitch", GetNumber<N, float, &N::pitch>, SetValue<&N::pitch, 0>},
    {"falloff", GetNumber<N, float, &N::falloff>, SetValue<&N::falloff, 0>},
    {"imageindex", GetNumber<N, float, &N::imageindex>, SetValue<&N::imageindex, kOverrideImageIndex>},
    {"imagespeed", GetNumber<N, float, &N::imagespeed>, SetValue<&N::imagespeed, kOverrideImageSpeed>},
    {"matrix", GetMatrix, SetMatrix},
    {"colormultiply", GetColour<&N::colormultiply>, SetColour<&N::colormultiply, 0x400>},
    {"colourmultiply", GetColour<&N::colormultiply>, SetColour<&N::colormultiply, 0x400>},
    {"coloradd", GetColour<&N::coloradd>, SetColour<&N::coloradd, 0x200>},
    {"colouradd", GetColour<&N::coloradd>, SetColour<&N::coloradd, 0x200>},
    {"spriteIndex", GetKindValue<int32_t, &N::spriteIndex, TRACK_GRAPHIC>, nullptr},
    {"emitterIndex", GetKindValue<int32_t, &N::emitterIndex, TRACK_AUDIO>, nullptr},
    {"soundIndex", GetKindValue<int32_t, &N::soundIndex, TRACK_AUDIO>, nullptr},
    {"instanceID", GetKindValue<int32_t, &N::instanceID, TRACK_INSTANCE, -4>, nullptr},
    {"sequenceID", GetKindValue<int32_t, &N::sequenceID, TRACK_SEQUENCE>, nullptr},
    {"sequence", GetSequence, nullptr},
    {"frameSizeX", GetKindValue<float, &N::frameSizeX, TRACK_TEXT>, SetTextValue<&N::frameSizeX, 0x100000>},
    {"frameSizeY", GetKindValue<float, &N::frameSizeY, TRACK_TEXT>, SetTextValue<&N::frameSizeY, 0x100000>},
    {"characterSpacing", GetKindValue<float, &N::characterSpacing, TRACK_TEXT>,
     SetTextValue<&N::characterSpacing, 0x200000>},
    {"lineSpacing", GetKindValue<float, &N::lineSpacing, TRACK_TEXT>,
     SetTextValue<&N::lineSpacing, 0x400000>},
    {"paragraphSpacing", GetKindValue<float, &N::paragraphSpacing, TRACK_TEXT>,
     SetTextValue<&N::paragraphSpacing, 0x800000>},
    {"track", GetTrack, nullptr},
    {"parent", GetParent, nullptr},
    {"activeTracks", GetChildren, nullptr},
};

}  // namespace

void TrackEvalNode_InitProperties(TrackEvalNode* node) {
  node->SetupPrototype(&g_nodePrototype, "SequenceEvalNode", "SequenceEvalNodePrototype", kNodeProperties,
                       CountOf(kNodeProperties));
}
