// The moon in a running room: the player framing it from its floor zone
// through the hand-held camera, the chain of hush lines held by the
// director's hush line, and the end texts.
#include <cmath>

#include "world/story_env.h"

namespace {

using namespace game_assets;

class Moon : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    if (HasFatalFailure()) return;
    SetLanguage({{"credits_1", "C1"},
                 {"credits_2", "C2"},
                 {"credits_3", "C3"},
                 {"credits_4", "C4"},
                 {"credits_5", "C5"},
                 {"moon_1", "M1"},
                 {"moon_5", "M5"}});
    MakePlayer(200, 200);
    zone_ = Place(kObjFloorM, 150, 150, 25, 25);  // 100 by 100 around the player
    // The moon due east and a little north: direction 5 degrees.
    moon_ = Place(kObjMoon, 200 + 1000 * std::cos(5 * M_PI / 180), 200 - 1000 * std::sin(5 * M_PI / 180));
    SetOn(director_, "camera_type", RValue(4.0));
    Look(5, -30);
  }
  void Look(double dir, double pitch) {
    Set("look_dir", dir);
    Set("look_pitch", pitch);
  }
  double Timer() { return N(moon_, "timer"); }
  void Steps(int n) {
    for (int k = 0; k < n; ++k) StepOnce();
  }
  CInstance* zone_ = nullptr;
  CInstance* moon_ = nullptr;
};

TEST_F(Moon, CreatedWithItsModelAndTheEndTextsOfTheLanguage) {
  EXPECT_EQ(N(moon_, "timer"), 0);
  EXPECT_EQ(N(moon_, "endtime"), 0);
  const RValue texts = GetOn(moon_, "endtext");
  ASSERT_EQ(tql::Real(Builtin("array_length", {texts})), 5);
  EXPECT_EQ(std::string(tql::Element(texts, 0).Text()), "C1");
  EXPECT_EQ(std::string(tql::Element(texts, 4).Text()), "C5");
}

TEST_F(Moon, TheLookCountsOnlyStrictlyInsideItsWindowWithoutWrapping) {
  const struct {
    double dir, pitch;
    bool counts;
  } cases[] = {
      {5, -30, true},  {-14.9, -30, true}, {24.9, -21, true}, {-15, -30, false}, {25, -30, false},
      {5, -40, false}, {5, -20, false},    {355, -30, false}, {5, -39.9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dir << " " << c.pitch);
    const double before = Timer();
    Story().debug.clear();
    Look(c.dir, c.pitch);
    StepOnce();
    EXPECT_EQ(Timer() - before, c.counts ? 1 : 0);
    // The look is written out framed or not.
    ASSERT_EQ(Story().debug.size(), c.counts ? 3u : 2u);
    if (c.counts) {
      EXPECT_EQ(Story().debug[0], "si prepara");
    }
    EXPECT_EQ(Story().debug[Story().debug.size() - 2].rfind("lookdir: ", 0), 0u);
    EXPECT_EQ(Story().debug.back().rfind("lookpitch: ", 0), 0u);
  }
  EXPECT_TRUE(B(player_, "focusmoon"));
}

TEST_F(Moon, OutsideTheZoneOrWithoutTheCameraNothingCountsOrIsWritten) {
  SetOn(director_, "camera_type", RValue(2.0));
  Story().debug.clear();
  Steps(3);
  EXPECT_EQ(Timer(), 0);
  EXPECT_TRUE(Story().debug.empty());
  SetOn(director_, "camera_type", RValue(4.0));
  player_->SetPosition(600, 600);
  Steps(3);
  EXPECT_EQ(Timer(), 0);
  EXPECT_TRUE(Story().debug.empty());
  EXPECT_FALSE(B(player_, "focusmoon"));
}

TEST_F(Moon, TheFirstFramedStepStopsTheSubtitleAndFadesInTheLoopUnlessItIsPlaying) {
  Steps(3);
  EXPECT_EQ(Story().director, (std::vector<std::string>{"StopText"}));
  ASSERT_EQ(Story().plays.size(), 1u);
  EXPECT_EQ(Story().plays[0], (std::vector<double>{29, 1, 1, 0}));
  ASSERT_EQ(Story().gains.size(), 1u);
  EXPECT_EQ(Story().gains[0], (std::vector<double>{29, 0.5, 6000}));
  // A new moon while sound 29 already plays: neither happens.
  Story() = StoryLog{};
  World().playing.insert(29);
  CInstance* second = Place(kObjMoon, moon_->x, moon_->y);
  (void)second;
  Steps(1);
  EXPECT_TRUE(Story().director.empty());
  EXPECT_TRUE(Story().plays.empty());
}

TEST_F(Moon, TwoVisitsOf120And80FramedStepsStartTheChainOnThe200th) {
  Steps(120);
  Look(180, -30);
  Steps(50);
  EXPECT_EQ(Timer(), 120);
  Look(5, -30);
  Steps(79);
  EXPECT_TRUE(Story().hushes.empty());
  StepOnce();
  EXPECT_EQ(Timer(), 201);
  EXPECT_EQ(Story().hushes, (std::vector<std::string>{"M1|53|4|16777215"}));
  Steps(5);
  EXPECT_EQ(Timer(), 206) << "it goes on counting but starts once";
  EXPECT_EQ(Story().hushes.size(), 1u);
}

// From alarm 0 to the end texts, with the director's hush line still
// shown when alarm 5 comes due: the chain waits a step at a time.
TEST_F(Moon, TheChainShowsItsSevenLinesInOrderWaitsForAForeignHushAndEndsOnTheLastText) {
  player_->SetPosition(600, 600);  // no longer framing
  moon_->SetAlarm(0, 1);
  std::vector<int> at;
  int held = 0;
  for (int s = 1; s <= 3500; ++s) {
    const size_t before = Story().hushes.size();
    // A foreign line is up for 30 steps just as "moon_5" would come.
    if (Story().hushes.size() == 4 && moon_->GetAlarm(5) == 1 && held < 30) {
      SetOn(director_, "t_hush", RValue("Elsewhere."));
      ++held;
    } else {
      SetOn(director_, "t_hush", RValue(""));
    }
    StepOnce();
    if (Story().hushes.size() != before) at.push_back(s);
  }
  EXPECT_EQ(Story().hushes,
            (std::vector<std::string>{"M1|53|4|16777215", "moon_2|42|5|16777215", "moon_3|12|3|16777215",
                                      "moon_4|72|3|16777215", "M5|48|6|16777215", "moon_6|28|3|16777215",
                                      "moon_7|81|6|16777215"}));
  ASSERT_EQ(at.size(), 7u);
  EXPECT_EQ(at[1] - at[0], 239);
  EXPECT_EQ(at[2] - at[1], 299);
  EXPECT_EQ(at[3] - at[2], 179);
  EXPECT_EQ(at[4] - at[3], 179 + 30) << "held by the foreign line";
  // The end music under the sixth line, faded in.
  ASSERT_EQ(Story().plays.size(), 1u);
  EXPECT_EQ(Story().plays[0], (std::vector<double>{44, 1, 0, 0}));
  EXPECT_EQ(Story().gains.back(), (std::vector<double>{Story().gains.back()[0], 1, 3000}));
  EXPECT_EQ(N(moon_, "ostend"), Story().gains.back()[0]);
  // The player sent away, then the texts: the first in font 4, the rest in 3.
  EXPECT_TRUE(B(player_, "focusend"));
  EXPECT_EQ(player_->x, 2000);
  EXPECT_EQ(player_->y, 2000);
  EXPECT_TRUE(B(director_, "showEnd"));
  EXPECT_EQ(S(director_, "str_end"), "C5");
  EXPECT_EQ(N(director_, "fo_end"), 3);
  EXPECT_EQ(N(moon_, "endtime"), 4);
  // Alarm 10 at the last text changes nothing and sets nothing.
  Steps(241);
  EXPECT_EQ(N(moon_, "endtime"), 4);
  EXPECT_EQ(S(director_, "str_end"), "C5");
  EXPECT_EQ(moon_->GetAlarm(10), -1);
}

TEST_F(Moon, TheEndTextsComeInTheirFontsAtTheirTimes) {
  moon_->SetAlarm(9, 1);
  StepOnce();
  EXPECT_EQ(S(director_, "str_end"), "C1");
  EXPECT_EQ(N(director_, "fo_end"), 4);
  Steps(458);
  EXPECT_EQ(S(director_, "str_end"), "C1");
  StepOnce();
  EXPECT_EQ(S(director_, "str_end"), "C2");
  EXPECT_EQ(N(director_, "fo_end"), 3);
  Steps(240);
  EXPECT_EQ(S(director_, "str_end"), "C3");
}

TEST_F(Moon, WithNoPlayerOnlyTheCountIsTested) {
  Builtin("instance_destroy", {RValue(static_cast<double>(player_->id))});
  Run_ProcessPendingChanges();
  player_ = nullptr;
  SetOn(moon_, "timer", RValue(200.0));
  EXPECT_EQ(ErrorOf([&] { StepOnce(); }), "");
  EXPECT_EQ(Timer(), 201);
  EXPECT_EQ(Story().hushes.size(), 1u);
}

}  // namespace
