#include "draw/sprites/nine_slice.h"

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "draw/sprites/sprite.h"

namespace {

constexpr int32_t kModeCount = 5;
KKObjectBase* g_prototype = nullptr;

// Accessors get (index) on a read and (value, index) on a write; the index
// is kNoArrayIndex when the script gave none.
// (The property layer always passes both on a write, with a count of one.)
int32_t GetterIndex(int argc, RValue** args) {
  return argc > 0 ? RValue_AsInt32(args[0]) : kNoArrayIndex;
}
int32_t SetterIndex(int, RValue** args) {
  return RValue_AsInt32(args[1]);
}

CNineSliceData* Self(CInstance* self) {
  return static_cast<CNineSliceData*>(AsObject(self));
}

bool IndexGiven(int32_t index) {
  if (index == kNoArrayIndex) return false;
  Error_Report("trying to index a property which is not an array");
  return true;
}

template <int32_t CNineSliceData::*Field>
RValue& GetBorder(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) RValue_ConstructFromReal(&result, Self(self)->*Field);
  return result;
}

template <int32_t CNineSliceData::*Field>
RValue& SetBorder(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  CNineSliceData* n = Self(self);
  n->*Field = RValue_AsInt32(args[0]);
  n->changed = true;
  return result;
}

RValue& GetEnabled(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args)))
    RValue_ConstructFromReal(&result, Self(self)->enabled ? 1.0 : 0.0);
  return result;
}

RValue& SetEnabled(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(SetterIndex(argc, args))) Self(self)->enabled = RValue_AsBool(args[0]);
  return result;
}

bool ModeIndexValid(int32_t index) {
  if (index >= 0 && index < kModeCount) return true;
  Error_Report("trying to access index %d from an array with %d elements", index, kModeCount);
  return false;
}

RValue& GetTileMode(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  CNineSliceData* n = Self(self);
  int32_t index = GetterIndex(argc, args);
  if (index == kNoArrayIndex) {
    RValue_Release(&result);
    RValueArray* a = RValue_NewArray(&result, kModeCount);
    for (int32_t i = 0; a && i < kModeCount; ++i) RValue_ConstructFromReal(&a->items[i], n->tileModes[i]);
  } else if (ModeIndexValid(index)) {
    RValue_ConstructFromReal(&result, n->tileModes[index]);
  }
  return result;
}

RValue& SetTileMode(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  CNineSliceData* n = Self(self);
  int32_t index = SetterIndex(argc, args);
  const RValue* v = args[0];
  if (index != kNoArrayIndex) {
    if (ModeIndexValid(index)) {
      n->tileModes[index] = RValue_AsInt32(v);
      n->changed = true;
    }
    return result;
  }
  if ((v->kind & RVALUE_KIND_MASK) != VALUE_ARRAY || !v->array) return result;
  const RValueArray* a = v->array;
  if (a->length > 0 && !a->items) {
    Error_Report("Invalid array passed to tilemode property");
    return result;
  }
  if (a->length < kModeCount) {
    Error_Report("Array passed to tilemode property is too small - should have %d elements", kModeCount);
    return result;
  }
  for (int32_t i = 0; i < kModeCount; ++i) {
    int32_t mode = RValue_AsInt32(&a->items[i]);
    if (static_cast<uint32_t>(mode) >= static_cast<uint32_t>(kModeCount)) {
      DebugConsole->Output(
          "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n", mode);
      mode = 0;
    }
    n->tileModes[i] = mode;
  }
  n->changed = true;
  return result;
}

const KKObjectBase::PropertyEntry kProperties[] = {
    {"left", GetBorder<&CNineSliceData::left>, SetBorder<&CNineSliceData::left>},
    {"top", GetBorder<&CNineSliceData::top>, SetBorder<&CNineSliceData::top>},
    {"right", GetBorder<&CNineSliceData::right>, SetBorder<&CNineSliceData::right>},
    {"bottom", GetBorder<&CNineSliceData::bottom>, SetBorder<&CNineSliceData::bottom>},
    {"enabled", GetEnabled, SetEnabled},
    {"tilemode", GetTileMode, SetTileMode},
};

}  // namespace

CNineSliceData::CNineSliceData() : KKObjectBase(0, VALUE_UNSET) {
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_NINESLICE;
  SetupPrototype(&g_prototype, "NineSlice", "NineSlicePrototype", kProperties,
                 static_cast<int32_t>(sizeof kProperties / sizeof kProperties[0]));
}

CNineSliceData::~CNineSliceData() = default;

void CNineSliceData::Free() {
  KKObjectBase::Free();
  delete this;
}

void CNineSliceData::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  delete this;
}

void CNineSliceData::SetBorders(int32_t l, int32_t t, int32_t r, int32_t b, bool on, const int32_t modes[5]) {
  left = l;
  top = t;
  right = r;
  bottom = b;
  enabled = on;
  for (int32_t i = 0; i < kModeCount; ++i) tileModes[i] = modes[i];
  changed = true;
}

CNineSliceData* CNineSliceData::CopyOf(const CNineSliceData& src) {
  auto* n = new CNineSliceData();
  n->SetBorders(src.left, src.top, src.right, src.bottom, src.enabled, src.tileModes);
  return n;
}

Sprite_GCProxy::Sprite_GCProxy(CSprite* owner) : KKObjectBase(0, VALUE_UNSET), sprite(owner) {
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_CONTAINER;
}

bool Sprite_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount) {
  bool newly = KKObjectBase::Mark(bitmap, bitCount);
  if (newly && sprite && sprite->nineSlice) sprite->nineSlice->Mark(bitmap, bitCount);
  return newly;
}

void Sprite_GCProxy::Free() {
  KKObjectBase::Free();
  delete this;
}

void Sprite_GCProxy::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  delete this;
}

void CSprite::SetNineSlice(CNineSliceData* n) {
  if (!GC_IsActive()) {
    if (nineSlice != n) delete nineSlice;
    nineSlice = n;
    return;
  }
  nineSlice = n;
  if (n) {
    if (!gcProxy) {
      gcProxy = new Sprite_GCProxy(this);
      ObjectContainer_Add(gcProxy);
    }
    GC_WriteBarrier(gcProxy, n);
  } else if (gcProxy) {
    gcProxy->sprite = nullptr;
    ObjectContainer_Remove(gcProxy);
    gcProxy = nullptr;
  }
}
