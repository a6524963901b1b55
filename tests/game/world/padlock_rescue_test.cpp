// The padlock's rescue through the agreements: refusing agreement 2 arms
// every padlock, and the first step after the last bullet is gone brings
// the bullets' offer ("2bis") to the player, whose touch then makes it the
// offer on the table.
#include "world/agreements_env.h"

namespace {

using namespace game_assets;

using PadlockRescue = AgreementsTest;

TEST_F(PadlockRescue, RefusingAgreementTwoThenSpendingTheLastBulletBringsTheBulletsOffer) {
  SetOn(director_, "isSilent", RValue(false));
  CInstance* lock = Place(kObjTriggerLock, 500, 500);
  CInstance* offer = Place(kObjTrContract2bis, 800, 600, 10, 10);
  ASSERT_TRUE(tql::Truthy(GetOn(lock, "agr")));
  SetOn(director_, "contract_type", Text("2"));
  Global("ContractDeny", {}, director_);
  EXPECT_FALSE(tql::Truthy(GetOn(lock, "agr")));
  Set("bullets", 1);
  Perform_Event(lock, lock, EV_STEP, EV_STEP_NORMAL);
  EXPECT_EQ(offer->x, 800);
  Set("bullets", 0);
  Perform_Event(lock, lock, EV_STEP, EV_STEP_NORMAL);
  EXPECT_TRUE(tql::Truthy(GetOn(lock, "agr")));
  EXPECT_EQ(offer->x, player_->x);
  EXPECT_EQ(offer->y, player_->y);
  Stage("collision");
  Run_ProcessPendingChanges();
  EXPECT_EQ(std::string(GetOn(director_, "contract_type").Text()), "2bis");
}

}  // namespace
