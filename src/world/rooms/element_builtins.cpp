// The background, sprite and tile element builtins. Most of them read or
// write one field of an element found by id in the layer target room; they
// share one pattern: preset result, count check, the element of the
// family's kind (any other kind, or a missing record, ends the builtin
// silently), and only then the value argument of a setter.
#include <cmath>
#include <type_traits>

#include "core/code/builtin_args.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "world/rooms/layer_args.h"
#include "world/rooms/room_table.h"
#include "world/sequence_link.h"

namespace {

// Where a family's fields live: the element itself, or the background
// element's separate record.
template <typename R>
struct Family;
template <>
struct Family<LayerBackgroundData> {
  static constexpr uint32_t kKind = kElementBackground;
  static LayerBackgroundData* Record(CLayerElement* e) {
    return static_cast<CLayerBackgroundElement*>(e)->data;
  }
};
template <>
struct Family<CLayerSpriteElement> {
  static constexpr uint32_t kKind = kElementSprite;
  static CLayerSpriteElement* Record(CLayerElement* e) { return static_cast<CLayerSpriteElement*>(e); }
};
template <>
struct Family<CLayerTileElement> {
  static constexpr uint32_t kKind = kElementTile;
  static CLayerTileElement* Record(CLayerElement* e) { return static_cast<CLayerTileElement*>(e); }
};

// The record of the element whose id is argument 0; null for no room, no
// element, another kind or a missing record.
template <typename R>
R* RecordOf(const RValue* args) {
  CRoom* room = Layer_GetTargetRoom();
  const int32_t id = Arg_GetInt32(args, 0);
  CLayerElement* e = room ? room->FindLayerElement(id) : nullptr;
  return e && e->kind == Family<R>::kKind ? Family<R>::Record(e) : nullptr;
}

template <typename M>
struct MemberOf;
template <typename R, typename F>
struct MemberOf<F R::*> {
  using Record = R;
};

// Script values into fields: bools by the boolean rule, colours as the
// 32-bit word of an int32.
void Store(float* field, const RValue* args) {
  *field = Arg_GetFloat(args, 1);
}
void Store(int32_t* field, const RValue* args) {
  *field = Arg_GetInt32(args, 1);
}
void Store(uint32_t* field, const RValue* args) {
  *field = static_cast<uint32_t>(Arg_GetInt32(args, 1));
}
void Store(bool* field, const RValue* args) {
  *field = Arg_GetBool(args, 1);
}

// Fields into numbers: bools as 1 or 0, colours unsigned.
template <typename F>
double Load(F value) {
  if constexpr (std::is_same_v<F, bool>) return value ? 1 : 0;
  return static_cast<double>(value);
}

template <BuiltinName kName, auto kField, CountText kText = CountText::kPlain>
void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  using R = typename MemberOf<decltype(kField)>::Record;
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, kName.text, kText)) return;
  if (R* r = RecordOf<R>(args)) Store(&(r->*kField), args);
}

// kMissing replaces the -1 preset after the count check.
template <BuiltinName kName, auto kField, CountText kText = CountText::kPlain, int kMissing = -1>
void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  using R = typename MemberOf<decltype(kField)>::Record;
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, kName.text, kText)) return;
  RValue_AssignReal(&result, kMissing);
  if (R* r = RecordOf<R>(args)) RValue_AssignReal(&result, Load(r->*kField));
}

template <BuiltinName kName, auto kField, CountText kText = CountText::kPlain>
constexpr LayerBuiltin Setter() {
  return {kName.text, F_Set<kName, kField, kText>, 2};
}
template <BuiltinName kName, auto kField, CountText kText = CountText::kPlain, int kMissing = -1>
constexpr LayerBuiltin Getter() {
  return {kName.text, F_Get<kName, kField, kText, kMissing>, 1};
}

// Any element with that id goes, whatever its kind; an automatic layer it
// empties goes with it, an instance stays.
template <BuiltinName kName>
void F_Destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, kName.text)) return;
  if (CRoom* room = Layer_GetTargetRoom()) room->RemoveLayerElement(Arg_GetInt32(args, 0), true, false);
}

// 1 when the layer's first element with the id of argument 1 is of the kind.
template <BuiltinName kName, uint32_t kKind>
void F_Exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, kName.text)) return;
  RValue_AssignReal(&result, 0);
  const CLayer* layer = Layer_FindArg(Layer_GetTargetRoom(), args, 0);
  if (layer) RValue_AssignReal(&result, Layer_HoldsElement(layer, Arg_GetInt32(args, 1), kKind) ? 1 : 0);
}

// The layer of argument 0 for a new element; null after the error (or the
// console line) naming the builtin.
CLayer* LayerForCreate(CRoom* room, const RValue* args, const char* name, bool raise, const char* lineFeed) {
  CLayer* layer = Layer_FindArg(room, args, 0);
  if (layer) return layer;
  if (raise)
    Error_Report("%s() - could not find specified layer in current room%s", name, lineFeed);
  else
    DebugConsole->Output("%s() - could not find specified layer in current room\n", name);
  return nullptr;
}

// The new element joins the layer under the next element id, set up at once
// when the target room is the running one.
void AddNew(RValue& result, CRoom* room, CLayer* layer, CLayerElement* element) {
  RValue_AssignReal(&result, room->AddLayerElement(layer, element, room == Room_GetCurrent()));
}

// Background elements.

void F_LayerBackgroundCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, "layer_background_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = LayerForCreate(room, args, "layer_background_create", true, "");
  if (!layer) return;
  CLayerBackgroundElement* e = Layer_AllocBackgroundElement();
  e->data = new LayerBackgroundData();
  LayerBackgroundData& d = *e->data;
  d.visible = true;
  d.sprite = Arg_GetInt32(args, 1);
  d.blend = 0xFFFFFFFF;
  d.alpha = 1;
  d.imageSpeed = 1;
  AddNew(result, room, layer, e);
}

void F_LayerBackgroundGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, "layer_background_get_id")) return;
  const CLayer* layer = Layer_FindArg(Layer_GetTargetRoom(), args, 0);
  if (layer) RValue_AssignReal(&result, Layer_FindNamedElement(layer, layer->name, kElementBackground));
}

// Wrapped into the sprite's frames.
void F_LayerBackgroundIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, "layer_background_index")) return;
  if (LayerBackgroundData* d = RecordOf<LayerBackgroundData>(args))
    d->imageIndex = FmodPositive(Arg_GetFloat(args, 1), static_cast<float>(Sprite_GetFrameCount(d->sprite)));
}

using BG = LayerBackgroundData;
const LayerBuiltin kBackgroundBuiltins[] = {
    {"layer_background_create", F_LayerBackgroundCreate, 2},
    {"layer_background_destroy", F_Destroy<"layer_background_destroy">, 1},
    {"layer_background_exists", F_Exists<"layer_background_exists", kElementBackground>, 2},
    {"layer_background_get_id", F_LayerBackgroundGetId, 1},
    Setter<"layer_background_visible", &BG::visible>(),
    Setter<"layer_background_htiled", &BG::htiled>(),
    Setter<"layer_background_vtiled", &BG::vtiled>(),
    Setter<"layer_background_stretch", &BG::stretch>(),
    Setter<"layer_background_xscale", &BG::xscale>(),
    Setter<"layer_background_yscale", &BG::yscale>(),
    Setter<"layer_background_blend", &BG::blend>(),
    Setter<"layer_background_alpha", &BG::alpha>(),
    {"layer_background_index", F_LayerBackgroundIndex, 2},
    Setter<"layer_background_speed", &BG::imageSpeed>(),
    // One builtin under two names.
    Setter<"layer_background_sprite", &BG::sprite>(),
    {"layer_background_change", Setter<"layer_background_sprite", &BG::sprite>().function, 2},
    Getter<"layer_background_get_visible", &BG::visible>(),
    Getter<"layer_background_get_sprite", &BG::sprite>(),
    Getter<"layer_background_get_htiled", &BG::htiled>(),
    Getter<"layer_background_get_vtiled", &BG::vtiled>(),
    Getter<"layer_background_get_xscale", &BG::xscale>(),
    Getter<"layer_background_get_yscale", &BG::yscale>(),
    Getter<"layer_background_get_stretch", &BG::stretch>(),
    Getter<"layer_background_get_blend", &BG::blend>(),
    Getter<"layer_background_get_alpha", &BG::alpha>(),
    Getter<"layer_background_get_index", &BG::imageIndex>(),
    Getter<"layer_background_get_speed", &BG::imageSpeed>(),
};

// Sprite elements.

void F_LayerSpriteCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 4, "layer_sprite_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = LayerForCreate(room, args, "layer_sprite_create", true, "\n");
  if (!layer) return;
  const int32_t sprite = Arg_GetInt32(args, 3);
  const float x = Arg_GetFloat(args, 1);
  const float y = Arg_GetFloat(args, 2);
  CLayerSpriteElement* e = Layer_AllocSpriteElement();
  e->sprite = sprite;
  e->x = x;
  e->y = y;
  AddNew(result, room, layer, e);
}

void F_LayerSpriteGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, "layer_sprite_get_id")) return;
  const CLayer* layer = Layer_FindArg(Layer_GetTargetRoom(), args, 0);
  if (layer)
    RValue_AssignReal(&result, Layer_FindNamedElement(layer, Arg_GetString(args, 1), kElementSprite));
}

// A sprite playing its own frame sequence keeps its head in step: the index
// wraps by the keyframe count and the head goes as far into keyframe k as
// the index is past k.
void SetSpriteIndex(CLayerSpriteElement* e, float index) {
  const CSprite* sprite = Sprite_Get(e->sprite);
  if (sprite && sprite->hasSequence) {
    auto keyframe = Sequence_Link().spriteFrameKeyframe;
    float key = 0, length = 0;
    const int32_t n = keyframe ? keyframe(e->sprite, -1, &key, &length) : 0;
    if (!keyframe)
      DebugConsole->Output(
          "layer_sprite_index() - no sequences yet: sprite %d's frame sequence not followed\n", e->sprite);
    if (n > 0) {
      index = FmodPositive(index, static_cast<float>(n));
      const auto k = static_cast<int32_t>(index);
      if (keyframe(e->sprite, k, &key, &length) > 0)
        e->headPosition = key + (index - static_cast<float>(k)) * length;
    }
  }
  e->imageIndex = index;
}

void F_LayerSpriteIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, "layer_sprite_index")) return;
  if (CLayerSpriteElement* e = RecordOf<CLayerSpriteElement>(args)) SetSpriteIndex(e, Arg_GetFloat(args, 1));
}

using SP = CLayerSpriteElement;
const LayerBuiltin kSpriteBuiltins[] = {
    {"layer_sprite_create", F_LayerSpriteCreate, 4},
    {"layer_sprite_destroy", F_Destroy<"layer_sprite_destroy">, 1},
    {"layer_sprite_exists", F_Exists<"layer_sprite_exists", kElementSprite>, 2},
    {"layer_sprite_get_id", F_LayerSpriteGetId, 2},
    Setter<"layer_sprite_change", &SP::sprite>(),
    {"layer_sprite_index", F_LayerSpriteIndex, 2},
    Setter<"layer_sprite_speed", &SP::imageSpeed>(),
    Setter<"layer_sprite_xscale", &SP::xscale>(),
    Setter<"layer_sprite_yscale", &SP::yscale>(),
    Setter<"layer_sprite_angle", &SP::angle>(),
    Setter<"layer_sprite_blend", &SP::blend>(),
    Setter<"layer_sprite_alpha", &SP::alpha>(),
    Setter<"layer_sprite_x", &SP::x>(),
    Setter<"layer_sprite_y", &SP::y>(),
    Getter<"layer_sprite_get_sprite", &SP::sprite>(),
    Getter<"layer_sprite_get_index", &SP::imageIndex>(),
    Getter<"layer_sprite_get_speed", &SP::imageSpeed>(),
    Getter<"layer_sprite_get_xscale", &SP::xscale>(),
    Getter<"layer_sprite_get_yscale", &SP::yscale>(),
    Getter<"layer_sprite_get_angle", &SP::angle>(),
    Getter<"layer_sprite_get_blend", &SP::blend>(),
    Getter<"layer_sprite_get_alpha", &SP::alpha>(),
    Getter<"layer_sprite_get_x", &SP::x>(),
    Getter<"layer_sprite_get_y", &SP::y>(),
};

// Tile elements.

void F_LayerTileCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 8, "layer_tile_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = LayerForCreate(room, args, "layer_tile_create", false, "");
  if (!layer) return;
  CLayerTileElement* e = Layer_AllocTileElement();
  e->sprite = Arg_GetInt32(args, 3);
  e->x = Arg_GetFloat(args, 1);
  e->y = Arg_GetFloat(args, 2);
  e->regionLeft = Arg_GetInt32(args, 4);
  e->regionTop = Arg_GetInt32(args, 5);
  e->width = Arg_GetInt32(args, 6);
  e->height = Arg_GetInt32(args, 7);
  e->visible = true;
  AddNew(result, room, layer, e);
}

// With one argument any element of the id counts; with a layer, the
// layer's first element of the id must be a tile.
void F_LayerTileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc != 1 && argc != 2) {
    Error_Report("layer_tile_exists() - takes one or two parameters");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  if (argc == 1) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (room && room->FindLayerElement(id)) RValue_AssignReal(&result, 1);
    return;
  }
  const CLayer* layer = Layer_FindArg(room, args, 0);
  if (layer)
    RValue_AssignReal(&result, Layer_HoldsElement(layer, Arg_GetInt32(args, 1), kElementTile) ? 1 : 0);
}

// Any number but 0 shows the tile (NaN too).
void F_LayerTileVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 2, "layer_tile_visible", CountText::kQuoted)) return;
  if (CLayerTileElement* e = RecordOf<CLayerTileElement>(args)) e->visible = Arg_GetFloat(args, 1) != 0;
}

void F_LayerTileRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 5, "layer_tile_region")) return;
  CLayerTileElement* e = RecordOf<CLayerTileElement>(args);
  if (!e) return;
  e->regionLeft = Arg_GetInt32(args, 1);
  e->regionTop = Arg_GetInt32(args, 2);
  e->width = Arg_GetInt32(args, 3);
  e->height = Arg_GetInt32(args, 4);
}

void F_LayerTileGetRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Layer_CheckCount(argc, 1, "layer_tile_get_region")) return;
  const CLayerTileElement* e = RecordOf<CLayerTileElement>(args);
  if (!e) return;
  const int32_t values[4] = {e->regionLeft, e->regionTop, e->width, e->height};
  RValueArray* a = RValue_NewArray(&result, 4);
  for (int32_t k = 0; a && k < 4; ++k) RValue_AssignReal(&a->items[k], values[k]);
}

using TL = CLayerTileElement;
constexpr CountText kQuoted = CountText::kQuoted;
const LayerBuiltin kTileBuiltins[] = {
    {"layer_tile_create", F_LayerTileCreate, 8},
    {"layer_tile_destroy", F_Destroy<"layer_tile_destroy">, 1},
    {"layer_tile_exists", F_LayerTileExists, 2},
    Setter<"layer_tile_x", &TL::x, kQuoted>(),
    Setter<"layer_tile_y", &TL::y, kQuoted>(),
    Setter<"layer_tile_xscale", &TL::xscale, kQuoted>(),
    Setter<"layer_tile_yscale", &TL::yscale, kQuoted>(),
    Setter<"layer_tile_alpha", &TL::alpha, kQuoted>(),
    Setter<"layer_tile_blend", &TL::blend, kQuoted>(),
    Setter<"layer_tile_change", &TL::sprite, kQuoted>(),
    {"layer_tile_visible", F_LayerTileVisible, 2},
    {"layer_tile_region", F_LayerTileRegion, 5},
    Getter<"layer_tile_get_x", &TL::x, kQuoted, 0>(),
    Getter<"layer_tile_get_y", &TL::y, kQuoted, 0>(),
    Getter<"layer_tile_get_xscale", &TL::xscale, kQuoted, 1>(),
    Getter<"layer_tile_get_yscale", &TL::yscale, kQuoted, 1>(),
    Getter<"layer_tile_get_alpha", &TL::alpha, kQuoted, 0>(),
    Getter<"layer_tile_get_blend", &TL::blend, kQuoted, 0>(),
    Getter<"layer_tile_get_sprite", &TL::sprite, kQuoted>(),
    Getter<"layer_tile_get_visible", &TL::visible, kQuoted, 0>(),
    {"layer_tile_get_region", F_LayerTileGetRegion, 1},
};

}  // namespace

void Layer_AddBackgroundBuiltins() {
  Layer_AddBuiltins(kBackgroundBuiltins);
}

void Layer_AddSpriteBuiltins() {
  Layer_AddBuiltins(kSpriteBuiltins);
}

void Layer_AddTileBuiltins() {
  Layer_AddBuiltins(kTileBuiltins);
}
