#include "game_sound_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/mixer.h"

namespace {

constexpr int64_t kStepFrames = kMixRate / 60;  // the game steps 60 times a second
constexpr double kFull = 32768;
// Footsteps. A run moves the player 45 units a second and its steps fall
// 3 times a second; heard from the cameras, the route's walked seconds
// measure a median of 3 onsets, its still ones 1 (the knock of the steps
// from under the music's bass and the rumble brought the walked seconds up
// from 2, as many as sounds that are no steps make).
constexpr double kWalkedLeast = 30;
constexpr double kStepFloorDb = -35;
constexpr double kStepsWalkingLeast = 2.5, kStepsStandingMost = 1.5;

std::string TapFile(const std::string& folder) {
  return folder + "/mix.raw";
}

std::vector<int16_t> ReadTap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::copy_n(bytes.data(), 2 * samples.size(), reinterpret_cast<char*>(samples.data()));
  return samples;
}

// The step of the first probe line that names `what`; -1 when none does.
int64_t StepOf(const std::string& output, const std::string& what) {
  const size_t at = output.find(" " + what + "\n");
  if (at == std::string::npos) return -1;
  const size_t line = output.rfind("probe: ", at);
  return line == std::string::npos ? -1 : std::atoll(output.c_str() + line + 7);
}

double Db(double level) {
  return 20 * std::log10(std::max(level, 1.0) / kFull);
}

// The mix from one step to another, with its level in short blocks.
struct Stretch {
  const char* name = "";
  double peak = 0, rms = 0;  // dBFS
  double nearFull = 0;       // share of samples within 1 dB of full scale
  int64_t full = 0;          // samples at or past it
  double seconds = 0;
  std::vector<double> blocks;  // the RMS of each 5 ms, mono

  // Blocks that rise to twice the median of the 100 ms before them, and
  // above `floorDb`: the starts of clicks and steps over what rings on.
  double OnsetsPerSecond(double floorDb) const {
    const double floor = kFull * std::pow(10.0, floorDb / 20);
    int64_t onsets = 0;
    for (size_t i = 20, last = 0; i < blocks.size(); ++i) {
      std::vector<double> before(blocks.begin() + static_cast<long>(i) - 20,
                                 blocks.begin() + static_cast<long>(i));
      std::nth_element(before.begin(), before.begin() + 10, before.end());
      if (blocks[i] > 2 * before[10] && blocks[i] > floor && (onsets == 0 || i >= last + 8)) {
        ++onsets;
        last = i;
      }
    }
    return seconds > 0 ? static_cast<double>(onsets) / seconds : 0;
  }
  // The level (dBFS) that a share of the blocks stays above.
  double Quantile(double share) const {
    if (blocks.empty()) return -100;
    std::vector<double> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    return Db(sorted[static_cast<size_t>(share * static_cast<double>(sorted.size() - 1))]);
  }
  double LoudestDb() const {
    return blocks.empty() ? -100 : Db(*std::max_element(blocks.begin(), blocks.end()));
  }
};

Stretch Measure(const std::vector<int16_t>& mix, const char* name, int64_t from, int64_t to) {
  Stretch s;
  s.name = name;
  const int64_t frames = static_cast<int64_t>(mix.size() / 2);
  const int64_t a = std::clamp(from * kStepFrames, int64_t{0}, frames),
                b = std::clamp(to * kStepFrames, a, frames);
  if (a == b) return s;
  double most = 0, sum = 0;
  int64_t hot = 0;
  const double nearFull = kFull * std::pow(10.0, -1.0 / 20);
  for (int64_t k = 2 * a; k < 2 * b; ++k) {
    const double v = std::fabs(static_cast<double>(mix[k]));
    most = std::max(most, v);
    sum += v * v;
    hot += v >= nearFull;
    s.full += mix[k] == 32767 || mix[k] == -32768;
  }
  s.peak = Db(most);
  s.rms = Db(std::sqrt(sum / static_cast<double>(2 * (b - a))));
  s.nearFull = static_cast<double>(hot) / static_cast<double>(2 * (b - a));
  s.seconds = static_cast<double>(b - a) / kMixRate;
  constexpr int64_t kBlock = kMixRate / 200;
  for (int64_t f = a; f + kBlock <= b; f += kBlock) {
    double energy = 0;
    for (int64_t k = f; k < f + kBlock; ++k) {
      const double m = (mix[2 * k] + mix[2 * k + 1]) / 2.0;
      energy += m * m;
    }
    s.blocks.push_back(std::sqrt(energy / kBlock));
  }
  return s;
}

// A second-order filter (the audio cookbook's low- and high-pass at a Q of
// 1/sqrt 2), run sample by sample.
class Biquad {
 public:
  static Biquad Pass(double hz, bool high) {
    const double w = 2 * std::acos(-1.0) * hz / kMixRate, c = std::cos(w),
                 alpha = std::sin(w) / std::sqrt(2.0);
    const double a0 = 1 + alpha, edge = high ? (1 + c) / 2 : (1 - c) / 2;
    return Biquad(edge / a0, (high ? -2 : 2) * edge / a0, edge / a0, -2 * c / a0, (1 - alpha) / a0);
  }
  double Run(double x) {
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  Biquad(double b0, double b1, double b2, double a1, double a2)
      : b0_(b0), b1_(b1), b2_(b2), a1_(a1), a2_(a2) {}
  double b0_, b1_, b2_, a1_, a2_, z1_ = 0, z2_ = 0;
};

// The footsteps' band: the heel's knock, between the building's rumble and
// the music's bass below and the main bus's 700 Hz low-pass above.
constexpr double kStepBandLow = 200, kStepBandHigh = 700;

// The mix in the step band, mono, as its RMS in 5 ms blocks, and where
// each block starts a sound: twice the median of the 100 ms before it,
// above `floorDb`, 40 ms after the last onset at the earliest.
std::vector<bool> StepOnsets(const std::vector<int16_t>& mix, double floorDb) {
  Biquad stages[4] = {Biquad::Pass(kStepBandLow, true), Biquad::Pass(kStepBandLow, true),
                      Biquad::Pass(kStepBandHigh, false), Biquad::Pass(kStepBandHigh, false)};
  constexpr int64_t kBlock = kMixRate / 200;
  std::vector<double> blocks;
  double energy = 0;
  for (size_t f = 0; f + 1 < mix.size(); f += 2) {
    double m = (mix[f] + mix[f + 1]) / 2.0;
    for (Biquad& b : stages) m = b.Run(m);
    energy += m * m;
    if ((f / 2 + 1) % kBlock == 0) {
      blocks.push_back(std::sqrt(energy / kBlock));
      energy = 0;
    }
  }
  const double floor = kFull * std::pow(10.0, floorDb / 20);
  std::vector<bool> onset(blocks.size(), false);
  for (size_t i = 20, last = 0; i < blocks.size(); ++i) {
    std::vector<double> before(blocks.begin() + static_cast<long>(i) - 20,
                               blocks.begin() + static_cast<long>(i));
    std::nth_element(before.begin(), before.begin() + 10, before.end());
    if (blocks[i] > 2 * before[10] && blocks[i] > floor && (last == 0 || i >= last + 8)) {
      onset[i] = true;
      last = i;
    }
  }
  return onset;
}

// The places at each state line of the probe ("probe: N state ... x=..
// y=.. doll_x=.. ..."), by step: the player's, and the monsters' that walk
// near it (the two dolls share the doll's names, the toy, the keeper).
struct Places {
  int64_t step;
  double player[2];
  std::vector<double> others;
};
std::vector<Places> PlacesOf(const std::string& output) {
  std::vector<Places> out;
  auto number = [&output](size_t from, size_t end, const char* name, double* value) {
    const size_t at = output.find(name, from);
    if (at == std::string::npos || at > end) return false;
    *value = std::atof(output.c_str() + at + std::strlen(name));
    return true;
  };
  for (size_t at = output.find(" state "); at != std::string::npos; at = output.find(" state ", at + 1)) {
    const size_t line = output.rfind("probe: ", at), end = output.find('\n', at);
    Places p;
    if (line == std::string::npos || !number(at, end, " x=", &p.player[0]) ||
        !number(at, end, " y=", &p.player[1]))
      continue;
    p.step = std::atoll(output.c_str() + line + 7);
    for (const char* name : {" doll_x=", " doll_y=", " toy_x=", " toy_y=", " keeper_y="}) {
      double v = 0;
      p.others.push_back(number(at, end, name, &v) ? v : 0);
    }
    out.push_back(std::move(p));
  }
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void Say(const Stretch& s) {
  std::printf("sound: %-12s peak %6.1f dBFS rms %6.1f dBFS within 1 dB of full scale %5.2f%% at it %lld\n",
              s.name, s.peak, s.rms, 100 * s.nearFull, static_cast<long long>(s.full));
}

}  // namespace

std::string GameSound_Tap(const std::string& folder) {
  return "KK_MIX_TAP=" + TapFile(folder);
}

void GameSound_ExpectSilence(const std::string& folder) {
  // The tap opens with the playback clock, so the file is there, empty.
  EXPECT_TRUE(std::ifstream(TapFile(folder)).good()) << "the run opened no tap";
  EXPECT_TRUE(ReadTap(TapFile(folder)).empty()) << "sound was mixed with sound off";
  std::remove(TapFile(folder).c_str());
}

void GameSound_Check(const std::string& output, const std::string& folder) {
  const std::vector<int16_t> mix = ReadTap(TapFile(folder));
  ASSERT_FALSE(mix.empty()) << "no sound was tapped";
  std::remove(TapFile(folder).c_str());
  const int64_t opening = StepOf(output, "milestone opening"), typed = StepOf(output, "str_num=12");
  const int64_t tour = StepOf(output, "milestone tour"), toured = StepOf(output, "cut_begin=0");
  const int64_t play = StepOf(output, "milestone play"), computer = StepOf(output, "milestone computer");
  const int64_t door = StepOf(output, "milestone door_13");
  for (int64_t s : {opening, typed, tour, toured, play, computer, door}) ASSERT_GT(s, 0);
  const int64_t steps = static_cast<int64_t>(mix.size() / 2) / kStepFrames;

  // Nothing along the route reaches full scale: loud moments are limited.
  const Stretch route = Measure(mix, "route", 0, steps);
  Say(route);
  EXPECT_EQ(route.full, 0);

  // The announcements, the tour's and the contract's read on the computer,
  // have headroom: the limiter hardly touches them.
  for (const Stretch& s :
       {Measure(mix, "tour", tour, toured), Measure(mix, "computer", computer, computer + 900)}) {
    Say(s);
    EXPECT_EQ(s.full, 0) << s.name;
    EXPECT_LT(s.nearFull, 0.001) << s.name;
    EXPECT_LT(s.rms, -10) << s.name;
  }

  // The opening's typing: a click for each letter, clearly over the music.
  const Stretch typing = Measure(mix, "opening", opening, typed);
  Say(typing);
  EXPECT_GT(typing.OnsetsPerSecond(-30), 5) << "typing clicks a second";

  // Walking, after the first room's computer: the music never falls
  // silent under it.
  const Stretch walking = Measure(mix, "walk", play + 600, play + 1200);
  Say(walking);
  EXPECT_GT(walking.Quantile(0.05), -40) << "the music under the walk";

  // Door 13 opening stands out of the second before it.
  const Stretch before = Measure(mix, "door before", door - 150, door - 60);
  const Stretch opening13 = Measure(mix, "door", door - 60, door + 20);
  Say(opening13);
  EXPECT_GT(opening13.LoudestDb(), before.Quantile(0.5) + 6) << "door 13";
  std::printf("sound: typing %.1f clicks/s, music floor %.1f dBFS, door %.1f dBFS over %.1f\n",
              typing.OnsetsPerSecond(-30), walking.Quantile(0.05), opening13.LoudestDb(),
              before.Quantile(0.5));

  // Footsteps: heard while the player walks, not while it stands. Each
  // second between two of the probe's state lines, from play to the moon
  // (where the player is sent away), is a walk when the player moved a
  // run's length in it, and a stand when neither it nor a monster moved at
  // all (the monsters' steps are steps too); the step band's onsets are
  // counted in each. Other sounds (a door, a panel, a voice) start now and
  // then in either, so the medians are compared.
  const int64_t moon = StepOf(output, "milestone moon");
  ASSERT_GT(moon, play);
  const std::vector<bool> onsets = StepOnsets(mix, kStepFloorDb);
  const std::vector<Places> places = PlacesOf(output);
  std::vector<double> walks, stands;
  for (size_t k = 1; k < places.size(); ++k) {
    const Places &a = places[k - 1], &b = places[k];
    if (a.step < play || b.step > moon) continue;
    const double moved = std::hypot(b.player[0] - a.player[0], b.player[1] - a.player[1]);
    if (moved > 0 && moved < kWalkedLeast) continue;
    if (moved == 0 && b.others != a.others) continue;
    constexpr int64_t kBlockFrames = kMixRate / 200;
    int64_t count = 0;
    for (int64_t i = a.step * kStepFrames / kBlockFrames; i < b.step * kStepFrames / kBlockFrames; ++i)
      count += i < static_cast<int64_t>(onsets.size()) && onsets[static_cast<size_t>(i)];
    (moved > 0 ? walks : stands)
        .push_back(static_cast<double>(count) * 60 / static_cast<double>(b.step - a.step));
  }
  const double walkRate = Median(walks), standRate = Median(stands);
  std::printf("sound: footstep onsets %.2f a second over %zu walked seconds, %.2f over %zu still ones\n",
              walkRate, walks.size(), standRate, stands.size());
  ASSERT_GE(walks.size(), 20u);
  ASSERT_GE(stands.size(), 10u);
  EXPECT_GE(walkRate, kStepsWalkingLeast) << "footsteps while walking";
  EXPECT_LE(standRate, kStepsStandingMost) << "footsteps while standing";
}
