#pragma once
// What the builtins of the layer group share: their registration rows, the
// argument-count check and the layer argument.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/code/builtin_table.h"
#include "world/rooms/room.h"

struct LayerBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};
void Layer_AddBuiltins(std::span<const LayerBuiltin> rows);

// A builtin's name as a template argument, so that one template serves
// every builtin of a field family: F<"layer_x">.
template <size_t N>
struct BuiltinName {
  char text[N];
  constexpr BuiltinName(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit by design
};

// How a count error names its builtin: name() ..., the same with a line
// feed after the text, or "name"() ....
enum class CountText { kPlain, kLineFeed, kQuoted };
// False, after raising "<name>() - wrong number of arguments", when argc
// is not the expected count.
bool Layer_CheckCount(int argc, int expected, const char* name, CountText text = CountText::kPlain);
// The same with a text of the builtin's own.
bool Layer_CheckCountText(int argc, int expected, const char* message);

// The layer of argument i in the room: a string names it (first from the
// lowest depth, any letter case), any other value is its id. Null without
// a room.
CLayer* Layer_FindArg(CRoom* room, const RValue* args, int32_t i);

// The id of the first element of the layer named like text (any case), or
// -1 when that element is not of the kind or no element is so named.
int32_t Layer_FindNamedElement(const CLayer* layer, const char* text, uint32_t kind);
// Whether the layer's first element with that id is of the kind.
bool Layer_HoldsElement(const CLayer* layer, int32_t id, uint32_t kind);

// The registration of each family of the group, in the group's order.
void Layer_AddLayerBuiltins();
void Layer_AddBackgroundBuiltins();
void Layer_AddSpriteBuiltins();
void Layer_AddTilemapBuiltins();
void Layer_AddTileBuiltins();
