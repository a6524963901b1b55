// The random builtins and the compiled scripts' entry points. Draw counts
// matter for reproducibility: random and random_range take one word,
// irandom and irandom_range two, choose one (none without arguments); the
// seed builtins take none.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "ds/language/random.h"

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// A whole number from 0 to n inclusive, on either side of 0. At the ends of
// the int64 range n + 1 would overflow; n itself is then the count.
double IRandom(int64_t n) {
  int64_t count = n >= 0 ? (n == kInt64Max ? n : n + 1) : (n == kInt64Min ? n : n - 1);
  return static_cast<double>(Random_Int64(count));
}

// From the smaller to the larger, both inclusive; a span too wide for int64
// is cut to its largest count.
double IRandomRange(int64_t a, int64_t b) {
  int64_t lo = std::min(a, b), hi = std::max(a, b);
  uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
  int64_t count =
      span == 0 || span > static_cast<uint64_t>(kInt64Max) ? kInt64Max : static_cast<int64_t>(span);
  return static_cast<double>(
      static_cast<int64_t>(static_cast<uint64_t>(lo) + static_cast<uint64_t>(Random_Int64(count))));
}

double RandomRange(double a, double b) {
  double lo = b > a ? a : b;
  double span = b > a ? b - a : a - b;
  return lo + Random_Real(1) * span;
}

bool SeedWritable() {
  if (!Random_SeedReadOnly()) return true;
  Error_Report("The random number seed is set to be read-only");
  return false;
}

}  // namespace

void F_Random(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_ConstructFromReal(&result, ScriptMath_Random(Arg_GetReal(args, 0)));
}

void F_RandomRange(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  double a = Arg_GetReal(args, 0);
  double b = Arg_GetReal(args, 1);
  RValue_ConstructFromReal(&result, RandomRange(a, b));
}

void F_IRandom(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_ConstructFromReal(&result, IRandom(Arg_GetInt64(args, 0)));
}

void F_IRandomRange(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int64_t a = Arg_GetInt64(args, 0);
  int64_t b = Arg_GetInt64(args, 1);
  RValue_ConstructFromReal(&result, IRandomRange(a, b));
}

void F_Choose(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc <= 0) {
    RValue_AssignReal(&result, 0);
    return;
  }
  RValue_CopyAssign(&result, &args[Random_IRandom(argc)]);
}

void F_RandomSetSeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (!SeedWritable()) return;
  RValue_AssignReal(&result, 0);
  Random_SetSeed(Arg_GetUInt32(args, 0));
}

void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, Random_GetSeed());
}

void F_Randomize(RValue& result, CInstance*, CInstance*, int, RValue*) {
  if (!SeedWritable()) return;
  RValue_AssignReal(&result, Random_SetSeed(Random_ClockSeed()));
}

double ScriptMath_Random(double x) {
  return x * Random_Real(1);
}

double ScriptMath_RandomRange(double a, double b) {
  return RandomRange(a, b);
}

double ScriptMath_IRandomRange(int64_t a, int64_t b) {
  return IRandomRange(a, b);
}

RValue* ScriptMath_Choose(RValue* result, int count, RValue** values) {
  if (count <= 0) {
    RValue_AssignReal(result, 0);
  } else {
    RValue_CopyAssign(result, values[Random_IRandom(count)]);
  }
  return result;
}

void Random_RegisterBuiltins() {
  Code_Function_Add("random", F_Random, 1);
  Code_Function_Add("random_range", F_RandomRange, 2);
  Code_Function_Add("irandom", F_IRandom, 1);
  Code_Function_Add("irandom_range", F_IRandomRange, 2);
  Code_Function_Add("choose", F_Choose, -1);
  Code_Function_Add("random_set_seed", F_RandomSetSeed, 1);
  Code_Function_Add("random_get_seed", F_RandomGetSeed, 0);
  Code_Function_Add("randomize", F_Randomize, 0);
  Code_Function_Add("randomise", F_Randomize, 0);
}
