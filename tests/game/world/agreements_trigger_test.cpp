// The contract triggers in a running room: the real collision and alarm
// stages between the player and a trigger laid over it.
#include <algorithm>
#include <cstring>

#include "world/agreements_env.h"
#include "world/events/event_stages.h"

namespace {

using namespace game_assets;
using Lines = std::vector<std::string>;

constexpr int32_t kObjTrContract1 = 18, kObjTrContractE = 19;

class ContractTriggers : public AgreementsTest {
 protected:
  // One step as far as the triggers take part: alarms, then collisions.
  void StepOnce() {
    Stage("alarms");
    Stage("collision");
    Run_ProcessPendingChanges();
  }
  // A trigger over the player.
  CInstance* Trigger(int32_t object) { return Place(object, player_->x - 20, player_->y - 20, 40, 40); }

  // The step (counted from 1) of the first cue and of the first announcement.
  struct Timing {
    int32_t cue = -1, announce = -1;
  };
  Timing RunSteps(int32_t steps) {
    Timing t;
    for (int32_t s = 1; s <= steps; ++s) {
      StepOnce();
      if (t.cue < 0 && !World().played.empty()) t.cue = s;
      if (t.announce < 0 && !World().calls.empty()) t.announce = s;
    }
    return t;
  }
  std::string Id() { return GetOn(director_, "contract_type").Text(); }
  bool Optional() { return tql::Truthy(GetOn(director_, "isOptional")); }
};

TEST_F(ContractTriggers, StandingInsideFiresOnceWithTheOfferAtOnceTheCueAndTheAnnouncementAfterTheirDelays) {
  const struct {
    int32_t object;
    const char* id;
    bool optional;
    int32_t cue;
    const char* first;  // the offer's first clause line
  } cases[] = {
      {kObjTrContract1, "1", false, 60, "agreement_signed_lobby"},
      {kObjTrContract1bis, "1bis", true, 180, "agreement_offer_recover_full"},
      {kObjTrContract1bisComma, "1biscomma", true, 180, "New limit: 10"},
      {kObjTrContract1bisComma2, "1biscomma2", true, 180, "New limit: 15"},
      {kObjTrContract2, "2", true, 180, "agreement_offer_bullets6"},
      {kObjTrContract2bis, "2bis", false, 180, "agreement_offer_bullets12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    World().played.clear();
    World().calls.clear();
    SetOn(director_, "text_newagreement_voices", Spaces(8));
    SetOn(director_, "isOptional", RValue(!c.optional));
    CInstance* trigger = Trigger(c.object);
    EXPECT_FALSE(tql::Truthy(GetOn(trigger, "active")));
    EXPECT_EQ(tql::Real(GetOn(trigger, "textnum")), 0);
    StepOnce();
    // On offer from the step of contact; the list's last two entries keep theirs.
    Lines offer = DirectorTexts("text_newagreement_voices");
    EXPECT_EQ(offer[0], c.first);
    EXPECT_EQ(offer[6], " ");
    EXPECT_EQ(offer[7], "0");
    EXPECT_EQ(Id(), c.id);
    EXPECT_EQ(Optional(), c.optional);
    EXPECT_EQ(trigger->GetAlarm(0), c.cue);
    const Timing t = RunSteps(c.cue + 120);
    EXPECT_EQ(t.cue, c.cue);
    // Alarm 1 is set to 100 inside the alarm stage, which counts alarm 1
    // down after alarm 0 in the same pass: it rings 99 steps after the cue.
    EXPECT_EQ(t.announce, c.cue + 99);
    ASSERT_EQ(World().played.size(), 1u);
    EXPECT_EQ(World().played[0].sound, 74);
    EXPECT_EQ(World().played[0].priority, 1);
    const Lines textline = Texts(GetOn(trigger, "textline"));
    EXPECT_EQ(Calls(), Lines{"AnnounceContract " + std::to_string(trigger->id) + " " + textline[0]});
    // Fired once: a fresh offer on the director is not written over again.
    SetOn(director_, "text_newagreement_voices", Spaces(8));
    StepOnce();
    EXPECT_EQ(DirectorTexts("text_newagreement_voices")[0], " ");
    Builtin("instance_destroy", {RValue(trigger->id)});
    Run_ProcessPendingChanges();
  }
}

// A player quick to the computer signs the first contract before its
// announcement: the trigger's alarms run on all the same, so the voice
// reads the offer out after the signature (the player has left the
// trigger, and the signature's flag only keeps the offer from coming again).
TEST_F(ContractTriggers, ASignatureBeforeTheAnnouncementCancelsNeitherTheCueNorTheAnnouncement) {
  CInstance* trigger = Trigger(kObjTrContract1);
  StepOnce();
  ASSERT_TRUE(tql::Truthy(GetOn(trigger, "active")));
  player_->SetPosition(player_->x + 200, player_->y);
  SetGlobalValue("agr_lobby", RValue(1.0));
  const Timing t = RunSteps(200);
  EXPECT_EQ(t.cue, 60);
  EXPECT_EQ(t.announce, 60 + 99);
  EXPECT_EQ(Calls(), (Lines{"AnnounceContract " + std::to_string(trigger->id) + " " +
                            Texts(GetOn(trigger, "textline"))[0]}));
}

TEST_F(ContractTriggers, ASignedClauseOrADeathKeepsItsContractFromBeingOffered) {
  SetGlobalValue("deaths", RValue(1.0));
  Trigger(kObjTrContract1);
  SetGlobalValue("agr_weak_white", RValue(1.0));  // as save.ini gives it back
  Trigger(kObjTrContract1bis);
  RunSteps(300);
  EXPECT_EQ(DirectorTexts("text_newagreement_voices"), (Lines{" ", " ", " ", " ", " ", " ", " ", "0"}));
  EXPECT_EQ(Id(), "1");
  EXPECT_TRUE(World().played.empty());
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ContractTriggers, TheLastContractWaitsForTheCodeAndTheCameraThenFiresInTheNextStepOfContact) {
  CInstance* trigger = Trigger(kObjTrContractE);
  SetOn(director_, "code_solved", RValue(false));
  Set("i_weapon", tql::NewArray({RValue(true), RValue(false), RValue(false), RValue(true)}));
  StepOnce();
  SetOn(director_, "code_solved", RValue(true));
  Set("i_weapon", tql::NewArray({RValue(true), RValue(false), RValue(false), RValue(false)}));
  StepOnce();
  EXPECT_FALSE(tql::Truthy(GetOn(trigger, "active")));
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[0], " ");
  Set("i_weapon", tql::NewArray({RValue(true), RValue(false), RValue(false), RValue(true)}));
  StepOnce();
  EXPECT_TRUE(tql::Truthy(GetOn(trigger, "active")));
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[0], "agreement_offer_reset");
  EXPECT_EQ(Id(), "E");
  EXPECT_FALSE(Optional());
  EXPECT_EQ(trigger->GetAlarm(0), 180);
}

TEST_F(ContractTriggers, OfTwoOverlappingOffersTheLaterHoldsTheOfferAndEachAnnouncesItsOwnLines) {
  CInstance* first = Trigger(kObjTrContract1bis);
  StepOnce();
  RunSteps(50);
  SetGlobalValue("agr_lobby", RValue(false));
  CInstance* second = Trigger(kObjTrContract2bis);
  StepOnce();
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[0], "agreement_offer_bullets12");
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[1], "agreement_signed_rednogun");
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[2], "");
  EXPECT_EQ(Id(), "2bis");
  EXPECT_FALSE(Optional());
  RunSteps(300);
  EXPECT_EQ(World().Sounds(), (std::vector<double>{74, 74}));
  EXPECT_EQ(Calls(), (Lines{"AnnounceContract " + std::to_string(first->id) + " agreement_voice_optional",
                            "AnnounceContract " + std::to_string(second->id) + " A mandatory agreement."}));
}

}  // namespace
