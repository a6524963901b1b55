#include "ds/language/random.h"

#include <set>

#include "ds_env.h"

namespace {

// Taken before main runs, as a game's first draw would see it.
const RandomState g_atStart = [] {
  RandomState s;
  Random_SaveState(&s);
  return s;
}();

// WELL512a's first outputs after seeding, from the published algorithm.
TEST(Random, FirstOutputsMatchThePublishedGenerator) {
  struct Case {
    uint32_t seed;
    uint32_t outputs[8];
  };
  const Case cases[] = {
      {0, {0xcf0c5fec, 0xe6e40fce, 0x4d8d590e, 0xee447205, 0x8ca676e8, 0x53ea9f82, 0x77e5a50e, 0xa138bb3d}},
      {12345,
       {0x9f2e1bc8, 0xea6d9b00, 0x3610b680, 0x57740f7f, 0x855f164b, 0x7c933449, 0xb6eed111, 0xec909511}},
  };
  for (const Case& c : cases) {
    Random_SetSeed(c.seed);
    for (uint32_t expected : c.outputs) EXPECT_EQ(Random_Next32(), expected) << "seed " << c.seed;
  }
}

TEST(Random, ProgramStartAndSeedZeroHoldTheSameState) {
  RandomState seeded;
  Random_SetSeed(0);
  Random_SaveState(&seeded);
  for (const RandomState& s : {g_atStart, seeded}) {
    EXPECT_EQ(s.words[0], 38u);
    EXPECT_EQ(s.words[1], 162u);
    EXPECT_TRUE(std::equal(s.words, s.words + 16, seeded.words));
    EXPECT_EQ(s.index, 0u);
    EXPECT_EQ(s.seed, 0u);
  }
}

TEST(Random, SavedStateReplaysTheSameDraws) {
  Random_SetSeed(99);
  Random_Next32();
  RandomState saved;
  Random_SaveState(&saved);
  uint32_t a = Random_Next32(), b = Random_Next32();
  Random_SetSeed(5);
  Random_RestoreState(&saved);
  EXPECT_EQ(Random_Next32(), a);
  EXPECT_EQ(Random_Next32(), b);
  EXPECT_EQ(Random_GetSeed(), 99u);
}

TEST(Random, RangesOfTheDrawHelpers) {
  Random_SetSeed(7);
  for (int i = 0; i < 200; ++i) {
    double r = Random_Real(10);
    EXPECT_TRUE(r >= 0 && r < 10);
    EXPECT_LT(Random_IRandom(-3), 3u);
    int64_t p = Random_Int64(5), n = Random_Int64(-5);
    EXPECT_TRUE(p >= 0 && p < 5);
    EXPECT_TRUE(n > -5 && n <= 0);
  }
  Random_Int64(std::numeric_limits<int64_t>::min());  // no overflow on the one count without a negation
}

TEST(Random, ClockSeedMixesTheWordsOfTheCount) {
  // (1 + 0x20003) ^ 0x0002 ^ 0x30000
  EXPECT_EQ(Random_SeedFromClock(0x0000000100020003), 0x10006u);
  EXPECT_EQ(Random_SeedFromClock(-1), 1u);  // 0xFFFFFFFE ^ 0xFFFF ^ 0xFFFF0000
}

class RandomBuiltins : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    if (Code_Function_FindBuiltin("random") < 0) Random_RegisterBuiltins();
    Random_SeedReadOnly() = false;
  }
  void TearDown() override {
    Random_SeedReadOnly() = false;
    DsTest::TearDown();
  }
  // How many words a call drew.
  static int Draws(const std::function<void()>& call) {
    RandomState before, after;
    Random_SetSeed(3);
    call();
    Random_SaveState(&after);
    Random_SetSeed(3);
    for (int n = 0; n < 4; ++n) {
      Random_SaveState(&before);
      if (std::equal(before.words, before.words + 16, after.words) && before.index == after.index) return n;
      Random_Next32();
    }
    return -1;
  }
};

TEST_F(RandomBuiltins, DrawCounts) {
  EXPECT_EQ(Draws([] { CallBuiltin("random", {Real(1)}); }), 1);
  EXPECT_EQ(Draws([] { CallBuiltin("random_range", {Real(1), Real(4)}); }), 1);
  EXPECT_EQ(Draws([] { CallBuiltin("irandom", {Real(0)}); }), 2);
  EXPECT_EQ(Draws([] { CallBuiltin("irandom_range", {Real(4), Real(4)}); }), 2);
  EXPECT_EQ(Draws([] { CallBuiltin("choose", {Str("a"), Str("b")}); }), 1);
  EXPECT_EQ(Draws([] { EXPECT_EQ(CallBuiltin("choose").real, 0); }), 0);
  EXPECT_EQ(Draws([] { CallBuiltin("random_get_seed"); }), 0);
  EXPECT_EQ(Draws([] { EXPECT_LT(ScriptMath_Random(2), 2); }), 1);
  EXPECT_EQ(Draws([] { EXPECT_EQ(ScriptMath_IRandomRange(6, 6), 6); }), 2);
  EXPECT_EQ(Draws([] {
              RValue a = Str("a"), result;
              RValue* values[] = {&a};
              EXPECT_STREQ(ScriptMath_Choose(&result, 1, values)->Text(), "a");
            }),
            1);
}

TEST_F(RandomBuiltins, ResultsStayInTheirRanges) {
  struct Case {
    const char* name;
    std::initializer_list<RValue> args;
    std::set<double> allowed;
  };
  const Case cases[] = {
      {"irandom", {Real(0)}, {0}},
      {"irandom", {Real(-3)}, {-3, -2, -1, 0}},
      {"irandom", {Real(2.9)}, {0, 1, 2}},
      {"irandom_range", {Real(5), Real(2)}, {2, 3, 4, 5}},
      {"irandom_range", {Real(4), Real(4)}, {4}},
      {"random_range", {Real(3), Real(3)}, {3}},
  };
  Random_SetSeed(11);
  for (const Case& c : cases) {
    for (int i = 0; i < 100; ++i) {
      RValue r = CallBuiltin(c.name, c.args);
      EXPECT_TRUE(c.allowed.count(r.real)) << c.name << " gave " << r.real;
    }
  }
  for (int i = 0; i < 100; ++i) {
    double r = CallBuiltin("random_range", {Real(5), Real(1)}).real;
    EXPECT_TRUE(r >= 1 && r < 5);
  }
  EXPECT_STREQ(CallBuiltin("choose", {Str("only")}).Text(), "only");
}

TEST_F(RandomBuiltins, SameSeedSameSequence) {
  auto run = [] {
    CallBuiltin("random_set_seed", {Real(1234)});
    std::vector<double> seen;
    for (int i = 0; i < 5; ++i) {
      seen.push_back(CallBuiltin("random", {Real(100)}).real);
      seen.push_back(CallBuiltin("irandom", {Real(1000)}).real);
      seen.push_back(CallBuiltin("choose", {Real(1), Real(2), Real(3)}).real);
    }
    return seen;
  };
  EXPECT_EQ(run(), run());
}

TEST_F(RandomBuiltins, SeedBuiltins) {
  EXPECT_EQ(CallBuiltin("random_set_seed", {Real(-1)}).real, 0);
  EXPECT_EQ(CallBuiltin("random_get_seed").real, 4294967295.0);
  double seed = CallBuiltin("randomize").real;
  EXPECT_EQ(seed, static_cast<double>(Random_GetSeed()));

  Random_SeedReadOnly() = true;
  uint32_t before = Random_GetSeed();
  for (const char* name : {"randomize", "randomise", "random_set_seed"}) {
    EXPECT_EQ(ErrorOf([&] { CallBuiltin(name, {Real(5)}); }),
              "The random number seed is set to be read-only");
    EXPECT_EQ(Random_GetSeed(), before);
  }
}

}  // namespace
