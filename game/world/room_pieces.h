#pragma once
// The rooms' pieces of instance creation code: each is an ordered list of
// assignments to its own instance's variables, run before the instance's
// Create event. A value is a number, a bool, a text, a global, or the
// instance's own x, y or z (as it is at that moment) plus a constant.
#include <cstdint>
#include <initializer_list>

#include "game/common/script_constants.h"
#include "game/common/script_instance.h"
#include "world/instance.h"

namespace world {

struct PieceAssignment {
  enum Kind { kNumber, kBool, kText, kGlobal, kFromX, kFromY, kFromZ };
  const CompiledCodeRef* var;
  Kind kind;
  double number = 0;
  const tql::StringConstant* text = nullptr;
  const CompiledCodeRef* global = nullptr;
};

inline PieceAssignment Num(const CompiledCodeRef& var, double v) {
  return {&var, PieceAssignment::kNumber, v};
}
inline PieceAssignment Flag(const CompiledCodeRef& var, bool v) {
  return {&var, PieceAssignment::kBool, v ? 1.0 : 0.0};
}
inline PieceAssignment Text(const CompiledCodeRef& var, const tql::StringConstant& text) {
  return {&var, PieceAssignment::kText, 0, &text};
}
inline PieceAssignment Global(const CompiledCodeRef& var, const CompiledCodeRef& global) {
  return {&var, PieceAssignment::kGlobal, 0, nullptr, &global};
}
inline PieceAssignment FromX(const CompiledCodeRef& var, double plus) {
  return {&var, PieceAssignment::kFromX, plus};
}
inline PieceAssignment FromY(const CompiledCodeRef& var, double plus) {
  return {&var, PieceAssignment::kFromY, plus};
}
inline PieceAssignment FromZ(const CompiledCodeRef& var, const CompiledCodeRef& z, double plus) {
  return {&var, PieceAssignment::kFromZ, plus, nullptr, &z};
}

inline void RunPiece(CInstance* self, std::initializer_list<PieceAssignment> piece) {
  for (const PieceAssignment& a : piece) {
    RValue value;
    switch (a.kind) {
      case PieceAssignment::kNumber:
        value = RValue(a.number);
        break;
      case PieceAssignment::kBool:
        value = RValue(a.number != 0);
        break;
      case PieceAssignment::kText:
        value = a.text->value();
        break;
      case PieceAssignment::kGlobal:
        value = tql::Global(*a.global);
        break;
      case PieceAssignment::kFromX:
        value = RValue(self->x + a.number);
        break;
      case PieceAssignment::kFromY:
        value = RValue(self->y + a.number);
        break;
      case PieceAssignment::kFromZ:
        value = RValue(tql::GetReal(self, *a.global) + a.number);
        break;
    }
    tql::Set(self, *a.var, value);
  }
}

}  // namespace world

// tql_RoomCC_<room>_<n>_PreCreate: the piece's assignments on self.
#define ROOM_PIECE(room, n, ...)                                \
  TQL_SCRIPT(tql_RoomCC_##room##_##n##_PreCreate) {             \
    ScriptFrame frame("tql_RoomCC_" #room "_" #n "_PreCreate"); \
    world::RunPiece(self, {__VA_ARGS__});                       \
    return result;                                              \
  }                                                             \
  TQL_REGISTER_CODE(tql_RoomCC_##room##_##n##_PreCreate)
