#pragma once
// The one pseudo-random generator of the runtime (WELL512a, seeded by a
// 16-bit-output linear congruential sequence). Its sequence depends on the
// seed alone, which input recordings and rollback rely on: they save and
// restore the whole state. Main thread only.
#include <cstdint>

#include "core/code/runner_globals.h"
#include "core/values/value.h"

// The whole state, in this order.
struct RandomState {
  uint32_t words[kRandomStateWords];
  uint32_t index;
  uint32_t seed;
};

// Stores the seed, refills the words and sets the index to 0; returns the seed.
uint32_t Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();
uint32_t Random_Next32();
// Next32 x 2^-32 x x: in [0, x) for positive x.
double Random_Real(double x);
// Next32 modulo |n|; n must not be 0.
uint32_t Random_IRandom(int32_t n);
// A 63-bit draw (two words) modulo |n|, with n's sign: [0, n) or (n, 0].
int64_t Random_Int64(int64_t n);
void Random_SaveState(RandomState* out);
void Random_RestoreState(const RandomState* in);
// While set, random_set_seed and randomize fail (rollback games).
bool& Random_SeedReadOnly();
// The seed randomize derives from the runner's clock (Timing_Time), and the
// rule it applies to the clock's count t:
// (high word + low word) ^ ((t >> 16) & 0xFFFF) ^ (low << 16).
uint32_t Random_ClockSeed();
uint32_t Random_SeedFromClock(int64_t t);

// Entry points for compiled scripts; each draws as its builtin does.
double ScriptMath_Random(double x);
double ScriptMath_RandomRange(double a, double b);
double ScriptMath_IRandomRange(int64_t a, int64_t b);
RValue* ScriptMath_Choose(RValue* result, int count, RValue** values);

// The builtins, for the math module's registration table.
void F_Random(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomRange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandomRange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Choose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomSetSeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomGetSeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Randomize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// random, random_range, irandom, irandom_range, choose, random_set_seed,
// random_get_seed, randomize and randomise.
void Random_RegisterBuiltins();
