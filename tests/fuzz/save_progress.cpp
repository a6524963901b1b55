// Any bytes as the progress file "save.ini", read as a start reads it: the
// director's intro skips and LoadGame's agreement keys. A damaged file gives
// the defaults key by key; every value read, and every global LoadGame
// sets, is a number.
#include <cstdint>

#include "fuzz_game_folder.h"
#include "game/director/director_scripts.h"
#include "game_fuzz_env.h"

namespace {

const char* const kGlobals[] = {"agr_healthmax",   "agr_lobby",      "agr_monsters", "agr_bw",
                                "agr_bullets",     "agr_weak_white", "agr_lure_red", "agr_nogun_red",
                                "agr_norun_green", "door_panel",     "deaths"};

bool Init() {
  fuzzgame::Folder();
  return fuzzgame::Init();
}

RValue Builtin(const char* name, std::initializer_list<RValue> values) {
  std::vector<RValue> copies(values);
  std::vector<RValue*> pointers;
  for (RValue& v : copies) pointers.push_back(&v);
  RValue result;
  RValue_ConstructUndefined(&result);
  Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), Code_Function_FindBuiltin(name),
               pointers.data());
  return result;
}

bool IsNumber(const RValue& v) {
  return v.Kind() == VALUE_REAL;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  if (size > (1u << 20)) return 0;
  fuzzgame::WriteFile("save.ini", data, size);
  // The director's Create: the two intro skips.
  Builtin("ini_open", {RValue("save.ini")});
  for (const char* section : {"introface", "introcam"})
    if (!IsNumber(Builtin("ini_read_real", {RValue(section), RValue("skip"), RValue(0)}))) __builtin_trap();
  Builtin("ini_close", {});
  // Room Start's LoadGame.
  fuzzgame::Run(tql_Script_LoadGame_tql_Object_obj_camera_Create_0, {});
  for (const char* name : kGlobals) {
    const RValue* v =
        KKObjectBase_GetOwnVarRef(Object_GlobalObject(), Code_Variable_FindAllocByKind(name, 0));
    if (!v || !IsNumber(*v)) __builtin_trap();
  }
  return 0;
}
