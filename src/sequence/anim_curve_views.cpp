// What scripts see of curves, channels and points: struct views through
// property accessors. Accessors get (index) on a read and (value, index) on
// a write; the index is kNoArrayIndex when the script gave none. Lists are
// read as new arrays and can only be replaced whole.
#include <string>

#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "sequence/anim_curve.h"
#include "sequence/view_access.h"

namespace {

KKObjectBase* g_curvePrototype = nullptr;
KKObjectBase* g_channelPrototype = nullptr;
KKObjectBase* g_pointPrototype = nullptr;

using seqview::CountOf;
using seqview::GetNumber;
using seqview::GetterIndex;
using seqview::IndexGiven;
using seqview::Self;
using seqview::SetFloat;
using seqview::SetterIndex;
using seqview::TextOf;

// ---- Names ----

template <class T>
RValue& GetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(GetterIndex(argc, args))) return result;
  const char* name = Self<T>(self)->Name();
  RValue_SetString(&result, name ? name : "");
  return result;
}

template <class T>
RValue& SetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  T* object = Self<T>(self);
  object->name = TextOf(args[0]);
  object->MarkDirty();
  return result;
}

// ---- Lists of objects ----

// A read of a list: the whole list as a new array, or entry `index`.
template <class E>
void GetList(const std::vector<E*>& list, int32_t index, RValue& result) {
  const int32_t n = static_cast<int32_t>(list.size());
  if (index != kNoArrayIndex) {
    if (index < 0 || index >= n) {
      Error_Report("Trying to access entry %d in an array with %d elements", index, n);
      return;
    }
    if (list[static_cast<size_t>(index)]) RValue_SetObject(&result, list[static_cast<size_t>(index)]);
    return;
  }
  RValue_Release(&result);
  RValueArray* a = RValue_NewArray(&result, n);
  for (int32_t i = 0; a && i < n && i < a->length; ++i) {
    E* e = list[static_cast<size_t>(i)];
    if (!e) continue;
    RValue_SetObject(&a->items[i], e);
    GC_WriteBarrier(a->thing, e);
  }
}

// A write of a list: false (after the report) unless the value is an
// array of objects of `kind` and no index was given; the list then holds
// them in order.
template <class E>
bool SetList(const RValue* value, int32_t index, int32_t kind, const char* property, const char* entryText,
             std::vector<E*>* out) {
  if (index != kNoArrayIndex) {
    Error_Report("Can't currently set an individual element of the %s property", property);
    return false;
  }
  if (value->Kind() != VALUE_ARRAY || !value->array) return false;
  const RValueArray* a = value->array;
  std::vector<E*> list;
  for (int32_t i = 0; i < a->length; ++i) {
    if (!a->items || !RValue_IsObjectOfKind(&a->items[i], kind)) {
      Error_Report("Entry %d in array passed to %s property is not %s", i, property, entryText);
      return false;
    }
    list.push_back(static_cast<E*>(a->items[i].obj));
  }
  *out = std::move(list);
  return true;
}

RValue& GetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  GetList(Self<CAnimCurve>(self)->channels, GetterIndex(argc, args), result);
  return result;
}

RValue& SetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  CAnimCurve* curve = Self<CAnimCurve>(self);
  std::vector<CAnimCurveChannel*> list;
  if (!SetList(args[0], SetterIndex(argc, args), OBJECT_KIND_ANIMCURVE_CHANNEL, "channels",
               "an animation curve channel", &list))
    return result;
  curve->SetChannels(std::move(list));
  curve->MarkDirty();
  return result;
}

RValue& GetPoints(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  GetList(Self<CAnimCurveChannel>(self)->points, GetterIndex(argc, args), result);
  return result;
}

RValue& SetPoints(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
  std::vector<CCurvePoint*> list;
  if (!SetList(args[0], SetterIndex(argc, args), OBJECT_KIND_CURVE_POINT, "points", "a point", &list))
    return result;
  channel->SetPoints(std::move(list));
  channel->ClearSamples();
  channel->MarkDirty();
  return result;
}

// ---- Numbers ----

// "type" and "iterations": the cache is emptied, to be rebuilt.
template <int32_t CAnimCurveChannel::*Field>
RValue& SetChannelNumber(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
  channel->*Field = RValue_AsInt32(args[0]);
  channel->ClearSamples();
  channel->MarkDirty();
  return result;
}

const KKObjectBase::PropertyEntry kCurveProperties[] = {
    {"name", GetName<CAnimCurve>, SetName<CAnimCurve>},
    {"channels", GetChannels, SetChannels},
};

const KKObjectBase::PropertyEntry kChannelProperties[] = {
    {"name", GetName<CAnimCurveChannel>, SetName<CAnimCurveChannel>},
    {"type", GetNumber<CAnimCurveChannel, int32_t, &CAnimCurveChannel::type>,
     SetChannelNumber<&CAnimCurveChannel::type>},
    {"iterations", GetNumber<CAnimCurveChannel, int32_t, &CAnimCurveChannel::iterations>,
     SetChannelNumber<&CAnimCurveChannel::iterations>},
    {"points", GetPoints, SetPoints},
};

const KKObjectBase::PropertyEntry kPointProperties[] = {
    {"posx", GetNumber<CCurvePoint, float, &CCurvePoint::posx>, SetFloat<CCurvePoint, &CCurvePoint::posx>},
    {"value", GetNumber<CCurvePoint, float, &CCurvePoint::value>, SetFloat<CCurvePoint, &CCurvePoint::value>},
};

}  // namespace

void AnimCurve_SetupCurveView(CAnimCurve* curve) {
  curve->SetupPrototype(&g_curvePrototype, "AnimationCurve", "AnimationCurvePrototype", kCurveProperties,
                        CountOf(kCurveProperties));
}

void AnimCurve_SetupChannelView(CAnimCurveChannel* channel) {
  channel->SetupPrototype(&g_channelPrototype, "AnimationCurveChannel", "AnimationCurveChannelPrototype",
                          kChannelProperties, CountOf(kChannelProperties));
}

void AnimCurve_SetupPointView(CCurvePoint* point) {
  point->SetupPrototype(&g_pointPrototype, "CurvePoint", "CurvePointPrototype", kPointProperties,
                        CountOf(kPointProperties));
}
