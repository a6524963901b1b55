// The toy's Step: lying in wait facing the player until the ambush trigger
// springs it, then the chase with its growl looping, the walk, the strike
// re-armed every frame, hits resolved into hurt or death (the growl giving
// way to the scream, a contract brought to a hurt player), then the model's
// frame and the emitter moved.
#include "game/monsters/monster_face.h"

TQL_BUILTIN(audio_stop_sound);

TQL_GLOBAL(k_run);
TQL_GLOBAL(p_health);
TQL_GLOBAL(agr_healthmax);
TQL_GLOBAL(giveContract);
TQL_GLOBAL(snd_generic);
TQL_GLOBAL(anim_ambush);

TQL_STRING(kAmbushClip, "ambush");

namespace monsters {
namespace {

constexpr double kHuntRange = 240, kNearRange = 32, kStrikeRange = 2;
constexpr double kFarSpeed = 0.6, kNearSpeed = 0.4;
constexpr double kWalkClip = 0.03, kFarWalkClip = 0.05;
// Waiting (1), sprung by the trigger (2), the ambush clip running (3).
constexpr double kAmbushWaiting = 1, kAmbushSprung = 2;

// audio_play_sound_on(s_emit, sound, loop, 1).
void Sound(CInstance* self, const RValue& sound, bool loop) {
  tql::CallBuiltin(builtin_audio_play_sound_on,
                   {tql::Get(self, global_s_emit), sound, RValue(loop), RValue(1)}, self);
}

// The chase goes on while attacking and while a hit waits: within reach
// the strike counter runs (twice as fast while the player runs) and falls
// back during the strike itself.
void Chase(CInstance* self) {
  if (!tql::Greater(Health(self), 0) || StanceIs(self, kStanceAmbush)) return;
  const double distance = PlayerDistance(self);
  PutFlag(self, global_move, tql::Less(distance, kHuntRange));
  const RValue growl = tql::Get(self, global_snd_generic);
  if (Flag(self, global_move) && !IsPlaying(growl)) Sound(self, growl, true);
  if (tql::Greater(distance, kNearRange)) {
    tql::Set(self, global_spd, kFarSpeed);
  } else if (tql::Less(distance, kNearRange)) {
    tql::Set(self, global_spd, kNearSpeed);
  }
  if (tql::Greater(distance, kStrikeRange)) return;
  PutFlag(self, global_move, false);
  SetPathSpeed(self, 0);
  const double timer = Value(self, global_attack_timer);
  if (!StanceIs(self, kStanceAttack)) {
    tql::Set(self, global_attack_timer, timer + 1 + tql::Real(PlayerValue(global_k_run)));
  } else {
    tql::Set(self, global_attack_timer, timer - 0.5);
  }
  if (!tql::Less(Value(self, global_attack_timer), Value(self, global_attack_time)))
    tql::CallMethodOf(self, global_Attack, {}, self);
}

// Sprung: the scream, the ambush clip from its start, and alarm 2 to see
// it through. Waiting: the waiting pose asked for from its start.
void Ambush(CInstance* self) {
  const double state = Value(self, global_ambush);
  if (tql::Equal(state, kAmbushSprung)) {
    Sound(self, tql::Get(self, global_snd_ambush), false);
    tql::Set(self, global_anim_ambush, kAmbushClip);
    SetTimer(self, 0);
    tql::Set(self, global_ambush, 3);
    Play(self, tql::Get(self, global_anim_ambush), 0.02, 0.1, true);
    self->SetAlarm(2, 1);
  } else if (tql::Equal(state, kAmbushWaiting)) {
    Play(self, tql::Get(self, global_anim_ambush), 0.03, 0.1, true);
  }
}

void ActOnStance(CInstance* self) {
  FacePlayer(self);
  if (StanceIs(self, kStanceNormal)) {
    Play(self, tql::Get(self, global_anim_idle), 0.03, 0.1, false);
  } else if (StanceIs(self, kStanceAmbush)) {
    Ambush(self);
  } else if (StanceIs(self, kStanceAttack)) {
    // Nothing marks the strike as running, so the strike alarm is re-armed
    // and the clip, already playing, asked for in every frame of it.
    if (Flag(self, global_isAnimation)) return;
    self->SetAlarm(11, -1);
    self->SetAlarm(0, 1);
    Play(self, tql::Get(self, global_anim_attack), 0.02, 0.1, false);
  } else if (StanceIs(self, kStanceHit)) {
    if (!Flag(self, global_isAnimation)) ResolveHit(self, Kind::kToy);
  }
}

}  // namespace

// Only a growl still sounding is cut off for the scream: a toy that dies
// silent stays silent.
void GrowlSwap(CInstance* self) {
  const RValue growl = tql::Get(self, global_snd_generic);
  if (!IsPlaying(growl)) return;
  tql::CallBuiltin(builtin_audio_stop_sound, {growl});
  Sound(self, tql::Get(self, global_snd_ambush), false);
}

// The contract on offer comes to the player only when the player is hurt
// and this toy was placed to give it.
void ContractMove(CInstance* self) {
  if (!Exists(kObjTrContract1bis)) return;
  if (!tql::Less(tql::Real(PlayerValue(global_p_health)), tql::Real(tql::Global(global_agr_healthmax))))
    return;
  if (!Flag(self, global_giveContract)) return;
  MoveOntoPlayer(kObjTrContract1bis);
}

}  // namespace monsters

TQL_SCRIPT(tql_Object_obj_monster_1_Step_0) {
  ScriptFrame frame("tql_Object_obj_monster_1_Step_0");
  using namespace monsters;
  Chase(self);
  if (!tql::Equal(PathSpeed(self), 0) && !StanceIs(self, kStanceHit)) {
    Walk(self, tql::Equal(Value(self, global_spd), kFarSpeed) ? kFarWalkClip : kWalkClip);
  } else {
    ActOnStance(self);
  }
  FinishFrame(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_monster_1_Step_0);
