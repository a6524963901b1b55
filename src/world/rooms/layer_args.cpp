// The layer group's shared argument handling.
#include "world/rooms/layer_args.h"

#include <strings.h>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "world/rooms/tilemap.h"

void Layer_AddBuiltins(std::span<const LayerBuiltin> rows) {
  for (const LayerBuiltin& r : rows) Code_Function_Add(r.name, r.function, r.argumentCount);
}

bool Layer_CheckCount(int argc, int expected, const char* name, CountText text) {
  if (argc == expected) return true;
  if (text == CountText::kQuoted)
    Error_Report("\"%s\"() - wrong number of arguments", name);
  else
    Error_Report("%s() - wrong number of arguments%s", name, text == CountText::kLineFeed ? "\n" : "");
  return false;
}

bool Layer_CheckCountText(int argc, int expected, const char* message) {
  if (argc == expected) return true;
  Error_ReportText(message);
  return false;
}

CLayer* Layer_FindArg(CRoom* room, const RValue* args, int32_t i) {
  if (!room) return nullptr;
  if (args[i].Kind() == VALUE_STRING) return room->FindLayerByName(Arg_GetString(args, i));
  return room->FindLayerByID(Arg_GetInt32(args, i));
}

int32_t Layer_FindNamedElement(const CLayer* layer, const char* text, uint32_t kind) {
  if (!layer || !text) return -1;
  const CLayerElement* e = layer->elements.first;
  while (e && !(e->name && strcasecmp(e->name, text) == 0)) e = e->next;
  return e && e->kind == kind ? e->id : -1;
}

bool Layer_HoldsElement(const CLayer* layer, int32_t id, uint32_t kind) {
  const CLayerElement* e = layer ? layer->elements.first : nullptr;
  while (e && e->id != id) e = e->next;
  return e && e->kind == kind;
}

// The layer builtins, then the background, sprite, tilemap and tile
// element families.
void InitLayerFunctions() {
  Layer_AddLayerBuiltins();
  Layer_AddBackgroundBuiltins();
  Layer_AddSpriteBuiltins();
  Layer_AddTilemapBuiltins();
  Layer_AddTileBuiltins();
}
