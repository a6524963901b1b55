// The agreement flags, the contract texts, signing and refusing, and the
// end that contract E brings.
#include <algorithm>
#include <filesystem>

#include "content/lang/lang_table.h"
#include "game/common/script_constants.h"
#include "world/agreements_env.h"

namespace {

using namespace game_assets;
using Lines = std::vector<std::string>;

class Agreements : public AgreementsTest {};

TEST_F(Agreements, ANewGameHoldsTheSensesAndOneWoundAndTheGlobalScriptBoundEveryScript) {
  for (const char* flag : {"agr_sight", "agr_hear", "agr_speak", "agr_eat", "agr_memories"}) {
    EXPECT_EQ(GlobalOf(flag).Kind(), VALUE_BOOL) << flag;
    EXPECT_TRUE(tql::Truthy(GlobalOf(flag))) << flag;
  }
  for (const char* flag : {"agr_lobby", "agr_monsters", "agr_bw", "agr_weak_white", "agr_lure_red",
                           "agr_nogun_red", "agr_norun_green", "agr_moon"}) {
    EXPECT_EQ(GlobalOf(flag).Kind(), VALUE_BOOL) << flag;
    EXPECT_FALSE(tql::Truthy(GlobalOf(flag))) << flag;
  }
  for (const char* number : {"agr_healthmax", "agr_bullets"}) {
    EXPECT_EQ(GlobalOf(number).Kind(), VALUE_REAL) << number;
    EXPECT_EQ(GlobalNum(number), 1) << number;
  }
  for (const char* name : {"Contract_start",
                           "Contract_0_text",
                           "Contract_1_signold",
                           "Contract_1_text",
                           "Contract_1_sign",
                           "Contract_1bis_text",
                           "Contract_1bis_sign",
                           "Contract_1bisComma_text",
                           "Contract_1bisComma_sign",
                           "Contract_1bisComma2_text",
                           "Contract_1bisComma2_sign",
                           "Contract_2_text",
                           "Contract_2_sign",
                           "Contract_2bis_text",
                           "Contract_2bis_sign",
                           "Contract_E_text",
                           "Contract_E_sign",
                           "Contract_Ebis_text",
                           "Contract_Ebis_sign",
                           "ContractSign",
                           "ContractDeny",
                           "DrawNewAgreementWindow"}) {
    const RValue& v = GlobalOf(name);
    EXPECT_NE(Value_GetMethod(&v), nullptr) << name;
  }
}

// Every agreement key a script of the game names has a text in both languages.
TEST(AgreementTexts, EveryKeyTheCodeLooksUpIsInBothLanguages) {
  int32_t keys = 0;
  for (const tql::StringConstant* c = tql::StringConstant::First(); c; c = c->Next()) {
    const std::string text = c->text() ? c->text() : "";
    if (text.rfind("agreement_", 0) != 0 && text.rfind("os_agreement", 0) != 0) continue;
    ++keys;
    EXPECT_NE(lang::Lang_Text(text, 0), nullptr) << text;
    EXPECT_NE(lang::Lang_Text(text, 1), nullptr) << text;
  }
  EXPECT_GT(keys, 60);
}

TEST_F(Agreements, EachTextScriptWritesItsLinesAndNumbersOntoItsCaller) {
  const struct {
    const char* script;
    Lines textline, clauses;
    double health, bullets;  // -1: not set
  } cases[] = {
      {"Contract_0_text",
       {"agreement_0_voice_0", "agreement_0_voice_1", "agreement_0_voice_2", "agreement_0_voice_3",
        "agreement_0_voice_4", "agreement_0_voice_5", "agreement_0_voice_6", "agreement_0_voice_7"},
       {"agreement_signed_sight", "agreement_signed_hear", "agreement_signed_speak",
        "agreement_signed_memories", "Wounds borne: 1", "agreement_signed_oblige"},
       -1,
       -1},
      {"Contract_1_text",
       {"A mandatory agreement.", "agreement_1_voice_news", "agreement_1_voice_0", "agreement_1_voice_1",
        "agreement_1_voice_2", "agreement_voice_interact"},
       {"agreement_signed_lobby", "agreement_signed_monsters", "New limit: 3", "", "", ""},
       3,
       -1},
      {"Contract_1bis_text",
       {"agreement_voice_optional", "agreement_1_voice_news", "agreement_1bis_voice_0",
        "agreement_1bis_voice_1", "agreement_1bis_voice_2", "agreement_voice_interact"},
       {"agreement_offer_recover_full", "agreement_offer_whiteweak", "", "", "", ""},
       -1,
       -1},
      {"Contract_1bisComma_text",
       {"agreement_voice_optional", "agreement_1_voice_news", "agreement_1biscomma_voice_0",
        "agreement_1biscomma_voice_1", "agreement_1biscomma_voice_2", "agreement_voice_interact"},
       {"New limit: 10", "agreement_offer_bw", "", "", "", ""},
       10,
       -1},
      {"Contract_1bisComma2_text",
       {"agreement_voice_optional", "agreement_1_voice_news", "agreement_1biscomma2_voice_0",
        "agreement_1biscomma2_voice_1", "agreement_1biscomma2_voice_2", "agreement_voice_interact"},
       {"New limit: 15", "agreement_offer_bullets15", "agreement_signed_redlure", "", "", ""},
       15,
       15},
      {"Contract_2_text",
       {"agreement_voice_optional", "agreement_1_voice_news", "agreement_2_voice_0", "agreement_2_voice_1",
        "agreement_2_voice_2", "agreement_2_voice_3", "agreement_voice_interact"},
       {"agreement_offer_bullets6", "agreement_offer_recover1", "agreement_offer_greenslow",
        "agreement_offer_respawn", "", ""},
       1,
       6},
      {"Contract_2bis_text",
       {"A mandatory agreement.", "agreement_1_voice_news", "agreement_2bis_voice_0",
        "agreement_2bis_voice_1", "agreement_voice_interact"},
       {"agreement_offer_bullets12", "agreement_signed_rednogun", "", "", "", ""},
       -1,
       12},
      {"Contract_E_text",
       {"agreement_E_voice_0", "agreement_E_voice_1", "agreement_E_voice_2", "agreement_E_voice_3"},
       {"agreement_offer_reset", "", "", "", "", ""},
       -1,
       -1},
  };
  for (const auto& c : cases) {
    CInstance* caller = room_->Add(kObjSkybox);
    Global(c.script, {}, caller);
    EXPECT_EQ(Texts(GetOn(caller, "textline")), c.textline) << c.script;
    EXPECT_EQ(Texts(GetOn(caller, "agr_text")), c.clauses) << c.script;
    const RValue health = GetOn(caller, "newhealth"), bullets = GetOn(caller, "newbullets");
    EXPECT_EQ(c.health < 0 ? health.Kind() != VALUE_REAL : tql::Real(health) == c.health, true) << c.script;
    EXPECT_EQ(c.bullets < 0 ? bullets.Kind() != VALUE_REAL : tql::Real(bullets) == c.bullets, true)
        << c.script;
  }
}

TEST_F(Agreements, TextScriptsWriteIntoTheArraysTheCallerHoldsAndContractZeroRestartsItsLines) {
  CInstance* caller = room_->Add(kObjSkybox);
  SetOn(caller, "textnum", RValue(4.0));
  SetOn(caller, "textline",
        tql::NewArray({RValue("a"), RValue("b"), RValue("c"), RValue("d"), RValue("tail")}));
  RValue clauses = tql::NewArray({RValue("x"), RValue("y"), RValue("kept")});
  SetOn(caller, "agr_text", clauses);
  Global("Contract_Ebis_text", {}, caller);
  const Lines lines = Texts(GetOn(caller, "textline"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("Ai sensi dell'articolo", 0), 0u);
  EXPECT_EQ(lines[3], "d");
  EXPECT_EQ(lines[4], "tail");
  // Written into the same array, which every holder sees.
  EXPECT_EQ(Texts(clauses),
            (Lines{"-Rimozione di tutti i vincoli contrattuali", "-Rimozione della luna", "kept"}));
  EXPECT_EQ(tql::Real(GetOn(caller, "textnum")), 4);
  SetGlobalValue("agr_healthmax", RValue(15.0));
  Global("Contract_0_text", {}, caller);
  EXPECT_EQ(tql::Real(GetOn(caller, "textnum")), 0);
  EXPECT_EQ(Texts(GetOn(caller, "agr_text"))[4], "Wounds borne: 15");
}

TEST_F(Agreements, TheRefreshOfANewGameListsSevenLinesThenZerosAndSignsNothing) {
  RValue shown = GetOn(director_, "text_agreement_voices");
  tql::SetElement(shown, 23, RValue("untouched"));
  RValue offer = GetOn(director_, "text_newagreement_voices");
  tql::SetElement(offer, 0, RValue("pending"));
  Global("ContractSign", {RValue(true)}, director_);
  Lines expected{"agreement_signed_sight",    "agreement_signed_hear", "agreement_signed_speak",
                 "agreement_signed_memories", "Wounds borne: 1",       "Bullets: 1",
                 "agreement_signed_oblige"};
  expected.resize(23, "0");
  expected.push_back("untouched");
  EXPECT_EQ(DirectorTexts("text_agreement_voices"), expected);
  EXPECT_EQ(DirectorTexts("text_newagreement_voices"), Lines(8, " "));
  EXPECT_EQ(World().layers, (std::vector<std::pair<std::string, bool>>{{"ef_bw", false}}));
  EXPECT_TRUE(World().played.empty());
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(folder_->Exists("save.ini"));
  EXPECT_EQ(tql::Real(GetOn(director_, "i")), 23);
}

TEST_F(Agreements, EverySignatureChangesItsFlagsThePlayerAndThePlacedInstances) {
  const struct {
    const char* id;
    std::vector<const char*> raised;  // flags true after the signature
    double healthmax, bullets, health, playerBullets;
    bool lobbyGone, monsterReset;
  } cases[] = {
      {"1bis", {"agr_weak_white"}, 1, 1, 1, 1, false, false},
      {"1biscomma", {"agr_bw"}, 10, 1, 10, 1, false, false},
      {"1biscomma2", {"agr_lure_red"}, 15, 15, 15, 15, false, false},
      {"2", {"agr_norun_green"}, 1, 6, 1, 6, false, true},
      {"2bis", {"agr_nogun_red"}, 1, 12, 0.5, 12, false, false},
      {"1bisComma", {}, 1, 1, 0.5, 1, false, false},                  // not an id: signs nothing
      {"1", {"agr_lobby", "agr_monsters"}, 3, 1, 3, 1, true, false},  // last: 100219 goes for good
  };
  const char* clauses[] = {"agr_lobby",    "agr_monsters",  "agr_bw",         "agr_weak_white",
                           "agr_lure_red", "agr_nogun_red", "agr_norun_green"};
  RValue keys = Get("i_keys"), items = Get("i_item");
  tql::SetElement(keys, 3, RValue(1.0));
  tql::SetElement(items, 2, RValue(1.0));
  Set("i_keys", keys);
  Set("i_item", items);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Global("Contract_start", {});
    World().calls.clear();
    World().played.clear();
    std::filesystem::remove(folder_->path() / "save.ini");
    Set("p_health", 0.5);
    Set("bullets", 1.0);
    if (!Instance_Find(kColliderLobby)) PlaceWithId(kObjWalls, kColliderLobby);
    CInstance* monster = Instance_Find(kMonsterReleased);
    if (!monster) monster = PlaceWithId(kObjMonsterDoll, kMonsterReleased);
    monster->SetAlarm(11, -1);
    SetOn(monster, "enemy_health", RValue(0.0));
    SetOn(monster, "stance", Text("dead"));
    SetOn(monster, "isAnimation", RValue(true));
    Sign(c.id);
    for (const char* f : clauses) {
      const bool raised = std::find_if(c.raised.begin(), c.raised.end(),
                                       [&](const char* r) { return std::string(r) == f; }) != c.raised.end();
      EXPECT_EQ(tql::Truthy(GlobalOf(f)), raised) << f;
    }
    EXPECT_EQ(GlobalNum("agr_healthmax"), c.healthmax);
    EXPECT_EQ(GlobalNum("agr_bullets"), c.bullets);
    EXPECT_EQ(Num("p_health"), c.id == std::string("2") ? 1.5 : c.health);
    EXPECT_EQ(Num("bullets"), c.playerBullets);
    EXPECT_EQ(tql::Truthy(Builtin("instance_exists", {RValue(kColliderLobby)})), !c.lobbyGone);
    {
      EXPECT_EQ(tql::Real(GetOn(monster, "enemy_health")), c.monsterReset ? 5 : 0);
      EXPECT_EQ(tql::Truthy(GetOn(monster, "isAnimation")), !c.monsterReset);
      EXPECT_EQ(monster->GetAlarm(11), c.monsterReset ? 60 : -1);
    }
    // Every signature, known or not: the sound, the text stopped, the save.
    ASSERT_EQ(World().played.size(), 1u);
    EXPECT_EQ(World().played[0].sound, 38);
    EXPECT_EQ(World().played[0].gain, 5);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"StopText " + std::to_string(director_->id),
                                                 "SaveGame " + std::to_string(director_->id)}));
    // The save as the director writes it: the flags, limits and counts in
    // force, and the player's inventory slot by slot.
    ASSERT_TRUE(folder_->Exists("save.ini"));
    for (const char* key :
         {"agr_lobby", "agr_monsters", "agr_bw", "agr_weak_white", "agr_lure_red", "agr_nogun_red",
          "agr_norun_green", "agr_healthmax", "agr_bullets", "door_panel", "deaths"})
      EXPECT_EQ(Saved("agreement", key), GlobalNum(key)) << key;
    EXPECT_EQ(Saved("agreement", "agr_healthmax"), c.healthmax);
    EXPECT_EQ(Saved("items", "key_3"), 1);
    EXPECT_EQ(Saved("items", "key_0"), 0);
    EXPECT_EQ(Saved("items", "item_2"), 1);
    EXPECT_EQ(Saved("items", "key_19"), 0);
    EXPECT_EQ(Saved("items", "key_20"), -1) << "twenty slots";
    EXPECT_EQ(DirectorTexts("text_newagreement_voices"), Lines(8, " "));
  }
}

TEST_F(Agreements, ContractTwoAddsOneWoundOnlyBelowTheLimitAndLeavesAMissingMonsterAlone) {
  SetGlobalValue("agr_healthmax", RValue(3.0));
  Set("p_health", 3.0);
  Sign("2");
  EXPECT_EQ(Num("p_health"), 3);
  Set("p_health", 1.0);
  Sign("2");
  EXPECT_EQ(Num("p_health"), 2);
  EXPECT_EQ(Instance_Find(kMonsterReleased), nullptr);
  EXPECT_EQ(GlobalNum("agr_bullets"), 6);
  EXPECT_EQ(Num("bullets"), 6);
  CInstance* monster = PlaceWithId(kObjMonsterDoll, kMonsterReleased);
  Sign("2");
  EXPECT_EQ(tql::Real(GetOn(monster, "enemy_health")), 5);
  EXPECT_EQ(std::string(GetOn(monster, "stance").Text()), "normal");
  EXPECT_EQ(monster->GetAlarm(11), 60);
  EXPECT_FALSE(tql::Truthy(GetOn(monster, "isAnimation")));
}

TEST_F(Agreements, ContractOneAfterTheBlackAndWhiteOneHidesTheLayerAgainAndTheListClosesUp) {
  Sign("1biscomma");
  EXPECT_TRUE(tql::Truthy(GlobalOf("agr_bw")));
  Sign("1");
  EXPECT_FALSE(tql::Truthy(GlobalOf("agr_bw")));
  EXPECT_EQ(World().layers, (std::vector<std::pair<std::string, bool>>{{"ef_bw", true}, {"ef_bw", false}}));
  Lines expected{"agreement_signed_sight",    "agreement_signed_hear",
                 "agreement_signed_speak",    "agreement_signed_memories",
                 "Wounds borne: 3",           "agreement_signed_lobby",
                 "agreement_signed_monsters", "Bullets: 1",
                 "agreement_signed_oblige"};
  expected.resize(23, "0");
  expected.push_back("0");
  EXPECT_EQ(DirectorTexts("text_agreement_voices"), expected);
}

TEST_F(Agreements, RefusingClearsTheOfferReleasesTheLocksForContractTwoAndSavesNothing) {
  CInstance* lock = Place(kObjTriggerLock, 500, 500);
  SetOn(lock, "agr", RValue(true));
  SetOn(director_, "contract_type", Text("1bis"));
  SetOn(director_, "text_newagreement_voices", tql::NewArray({RValue("offer"), RValue(" "), RValue(0.0)}));
  Global("ContractDeny", {}, director_);
  EXPECT_TRUE(tql::Truthy(GetOn(lock, "agr")));
  EXPECT_EQ(DirectorTexts("text_newagreement_voices"), Lines(3, " "));
  SetOn(director_, "contract_type", Text("2"));
  Global("ContractDeny", {}, director_);
  EXPECT_FALSE(tql::Truthy(GetOn(lock, "agr")));
  ASSERT_EQ(World().played.size(), 2u);
  EXPECT_EQ(World().played[1].sound, 9);
  EXPECT_EQ(World().played[1].gain, 5);
  const std::string stop = "StopText " + std::to_string(director_->id);
  EXPECT_EQ(Calls(), (std::vector<std::string>{stop, stop}));
  EXPECT_FALSE(folder_->Exists("save.ini"));
  EXPECT_FALSE(tql::Truthy(GlobalOf("agr_norun_green")));
  EXPECT_EQ(std::string(GetOn(director_, "contract_type").Text()), "2");
  // The refresh at a room start releases them too while "2" is the id.
  SetOn(lock, "agr", RValue(true));
  Global("ContractSign", {RValue(true)}, director_);
  EXPECT_FALSE(tql::Truthy(GetOn(lock, "agr")));
}

TEST_F(Agreements, ContractEDeletesTheSaveASecondLaterAndEndsTheGame) {
  Sign("E");
  EXPECT_TRUE(folder_->Exists("save.ini"));
  EXPECT_FALSE(agreements_env::GameEnded());
  TimeSource_FrameStart(500000);
  TimeSource_Tick(500000);
  EXPECT_TRUE(folder_->Exists("save.ini"));
  EXPECT_FALSE(agreements_env::GameEnded());
  TimeSource_FrameStart(500001);
  TimeSource_Tick(500001);
  EXPECT_FALSE(folder_->Exists("save.ini"));
  EXPECT_TRUE(agreements_env::GameEnded());
}

}  // namespace
