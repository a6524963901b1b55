#include "ds/language/random.h"

#include "core/time/timing.h"

namespace {

constexpr RandomState SeededState(uint32_t seed) {
  RandomState s{};
  RandomState_Fill(s.words, seed);
  s.index = 0;
  s.seed = seed;
  return s;
}

// A game that never seeds gets the sequence of seed 0 on every run.
constinit RandomState g_state = SeededState(0);
bool g_seedReadOnly = false;

}  // namespace

uint32_t Random_SetSeed(uint32_t seed) {
  g_state = SeededState(seed);
  return seed;
}

uint32_t Random_GetSeed() {
  return g_state.seed;
}

uint32_t Random_Next32() {
  uint32_t* w = g_state.words;
  uint32_t i = g_state.index;
  uint32_t a = w[i];
  uint32_t c = w[(i + 13) & 15];
  uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = w[(i + 9) & 15];
  c ^= c >> 11;
  a = b ^ c;
  w[i] = a;
  uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
  i = (i + 15) & 15;
  g_state.index = i;
  a = w[i];
  w[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
  return w[i];
}

double Random_Real(double x) {
  double r = static_cast<double>(Random_Next32()) * (1.0 / 4294967296.0);
  return x == 1.0 ? r : r * x;
}

uint32_t Random_IRandom(int32_t n) {
  uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  return Random_Next32() % magnitude;
}

int64_t Random_Int64(int64_t n) {
  uint64_t lo = Random_Next32();
  uint64_t hi = Random_Next32();
  int64_t v = static_cast<int64_t>(((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull);
  // n = INT64_MIN has no positive counterpart: its magnitude is taken unsigned.
  uint64_t magnitude = n < 0 ? 0ull - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  int64_t r = static_cast<int64_t>(static_cast<uint64_t>(v) % magnitude);
  return n < 0 ? -r : r;
}

void Random_SaveState(RandomState* out) {
  *out = g_state;
}

void Random_RestoreState(const RandomState* in) {
  g_state = *in;
  g_state.index &= 15;  // a damaged record never indexes outside the words
}

bool& Random_SeedReadOnly() {
  return g_seedReadOnly;
}

// The runner's clock (microseconds since start-up), which a stepped
// playback replaces with its own: a replay seeds alike each time.
uint32_t Random_ClockSeed() {
  return Random_SeedFromClock(Timing_Time());
}

uint32_t Random_SeedFromClock(int64_t t) {
  uint32_t low = static_cast<uint32_t>(t);
  uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(t) >> 32);
  return (high + low) ^ (static_cast<uint32_t>(t >> 16) & 0xFFFFu) ^ (low << 16);
}
