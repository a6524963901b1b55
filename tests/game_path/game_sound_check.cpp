#include "game_sound_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/mixer.h"

namespace {

constexpr int64_t kStepFrames = kMixRate / 60;  // the game steps 60 times a second
constexpr double kFull = 32768;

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
      std::vector<double> before(blocks.begin() + static_cast<long>(i) - 20, blocks.begin() + static_cast<long>(i));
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
  double LoudestDb() const { return blocks.empty() ? -100 : Db(*std::max_element(blocks.begin(), blocks.end())); }
};

Stretch Measure(const std::vector<int16_t>& mix, const char* name, int64_t from, int64_t to) {
  Stretch s;
  s.name = name;
  const int64_t frames = static_cast<int64_t>(mix.size() / 2);
  const int64_t a = std::clamp(from * kStepFrames, int64_t{0}, frames), b = std::clamp(to * kStepFrames, a, frames);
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

void Say(const Stretch& s) {
  std::printf("sound: %-12s peak %6.1f dBFS rms %6.1f dBFS within 1 dB of full scale %5.2f%% at it %lld\n", s.name,
              s.peak, s.rms, 100 * s.nearFull, static_cast<long long>(s.full));
}

}  // namespace

std::string GameSound_Tap(const std::string& folder) {
  return "KK_MIX_TAP=" + TapFile(folder);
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
  for (const Stretch& s : {Measure(mix, "tour", tour, toured), Measure(mix, "computer", computer, computer + 900)}) {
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
              typing.OnsetsPerSecond(-30), walking.Quantile(0.05), opening13.LoudestDb(), before.Quantile(0.5));
}
