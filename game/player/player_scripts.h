#pragma once
// obj_player, the character the user steers: its events and the three
// methods its Create event attaches (the interaction search, the attack
// probe and the damage it takes), and the phases of its Step that the
// weapon unit gives to the movement unit.
#include "game/common/script_face.h"

TQL_SCRIPT(tql_Object_obj_player_Create_0);
TQL_SCRIPT(tql_Object_obj_player_Step_1);
TQL_SCRIPT(tql_Object_obj_player_Step_0);
TQL_SCRIPT(tql_Object_obj_player_Alarm_0);
TQL_SCRIPT(tql_Object_obj_player_Alarm_2);
TQL_SCRIPT(tql_Object_obj_player_Other_4);
TQL_SCRIPT(tql_Object_obj_player_Other_5);

// The methods, declared in the Create event and bound to the player.
#define PLAYER_METHOD(name) tql_Script_anon_##name##_tql_Object_obj_player_Create_0
#define PLAYER_METHOD_REGISTER(name) PLAYER_METHOD_REGISTER_FUNCTION(PLAYER_METHOD(name))
#define PLAYER_METHOD_REGISTER_FUNCTION(function) TQL_REGISTER_CODE(function)
TQL_SCRIPT(PLAYER_METHOD(search_and_interact));
TQL_SCRIPT(PLAYER_METHOD(search_and_hit));
TQL_SCRIPT(PLAYER_METHOD(GetHit));

namespace player {

// What one step carries from phase to phase.
struct StepValues {
  RValue walkAnimation;         // played when the character moves
  double fireSpeed = 0.02;      // of the attack animation
  double moveX = 0, moveY = 0;  // pixels of this step's move
};

// The phases of the step that deal with weapons and stances, in the order
// the step calls them.
void SelectWeapon(CInstance* self, StepValues& step);
void AimingWalk(CInstance* self, StepValues& step);
void AimAndFireControls(CInstance* self, CInstance* other);
void ActionAndStanceAnimations(CInstance* self, StepValues& step);
void BendAim(CInstance* self);

}  // namespace player
