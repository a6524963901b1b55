// The motion and move builtins over the back ends of motion.cpp. Each acts
// on self; the movement back ends need self to be an instance.
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "world/instance.h"
#include "world/motion/motion.h"

namespace {

// False (after the report) when self is not an instance.
bool SelfIsInstance(CInstance* self) {
  KKObjectBase* object = AsObject(self);
  if (object && object->objectKind == OBJECT_KIND_INSTANCE) return true;
  Error_Report("current self is not an instance");
  return false;
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  float d = Arg_GetFloat(args, 0), s = Arg_GetFloat(args, 1);
  if (SelfIsInstance(self)) self->AddMotion(d, s);
}

void F_MotionSet(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  float d = Arg_GetFloat(args, 0), s = Arg_GetFloat(args, 1);
  if (!SelfIsInstance(self)) return;
  self->SetDirection(d);
  self->SetSpeed(s);
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), s = Arg_GetFloat(args, 2);
  if (SelfIsInstance(self)) Command_MoveTowardsPoint(self, x, y, s);
}

template <bool All>
void F_MoveBounce(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  bool advanced = Arg_GetBool(args, 0);
  if (SelfIsInstance(self)) Command_MoveBounce(self, advanced, All);
}

template <bool All>
void F_MoveContact(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  float d = Arg_GetFloat(args, 0), n = Arg_GetFloat(args, 1);
  if (SelfIsInstance(self)) Command_MoveContact(self, d, n, All);
}

template <bool All>
void F_MoveOutside(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  float d = Arg_GetFloat(args, 0), n = Arg_GetFloat(args, 1);
  if (SelfIsInstance(self)) Command_MoveOutside(self, d, n, All);
}

void F_MoveRandom(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  int32_t h = Arg_GetInt32(args, 0), v = Arg_GetInt32(args, 1);
  if (SelfIsInstance(self)) Command_MoveRandom(self, h, v);
}

void F_MoveSnap(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  float h = Arg_GetFloat(args, 0), v = Arg_GetFloat(args, 1);
  if (SelfIsInstance(self)) Command_MoveSnap(self, h, v);
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  bool h = Arg_GetBool(args, 0), v = Arg_GetBool(args, 1);
  float margin = Arg_GetFloat(args, 2);
  if (SelfIsInstance(self)) Command_MoveWrap(self, h, v, margin);
}

}  // namespace

void MotionBuiltins_Register() {
  Code_Function_Add("motion_add", F_MotionAdd, 2);
  Code_Function_Add("motion_set", F_MotionSet, 2);
  Code_Function_Add("move_towards_point", F_MoveTowardsPoint, 3);
  Code_Function_Add("move_bounce_all", F_MoveBounce<true>, 1);
  Code_Function_Add("move_bounce_solid", F_MoveBounce<false>, 1);
  Code_Function_Add("move_contact_all", F_MoveContact<true>, 2);
  Code_Function_Add("move_contact_solid", F_MoveContact<false>, 2);
  Code_Function_Add("move_outside_all", F_MoveOutside<true>, 2);
  Code_Function_Add("move_outside_solid", F_MoveOutside<false>, 2);
  Code_Function_Add("move_random", F_MoveRandom, 2);
  Code_Function_Add("move_snap", F_MoveSnap, 2);
  Code_Function_Add("move_wrap", F_MoveWrap, 3);
  MotionCollide_Register();
}
