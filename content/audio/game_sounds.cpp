#include "content/audio/game_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gamesounds {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

// ---- Roles -------------------------------------------------------------------

struct Use {
  Role role;
  std::initializer_list<int32_t> indices;
};
// 86 is a footstep of its set and a one-shot elsewhere: a step's length fits
// both.
const Use kUses[] = {
    {Role::kMusic, {77, 66}},
    {Role::kLoop, {78, 29, 83, 59}},
    {Role::kClick, {33, 47}},
    {Role::kStep, {85, 54, 40, 16, 37, 86, 5, 82, 61, 51, 4, 20, 84, 27}},
    {Role::kMurmur, {14, 21, 34, 49, 36}},
    {Role::kCue, {56, 74, 15, 25, 80, 53, 42, 12, 72, 48, 28, 81}},
    {Role::kOneShot,
     {0, 2, 7, 9, 10, 13, 19, 22, 23, 24, 30, 38, 39, 46, 50, 57, 60, 62, 63, 65, 67, 68, 71, 73}},
    {Role::kSong, {41}},
    {Role::kEndMusic, {44}},
};

// ---- Levels --------------------------------------------------------------------

// The gain the game plays each sound at, where it is above 1: such a sound
// is made that much quieter, so that played so it peaks at kLevelledPeak,
// under the music's and the room's loops, and the mix keeps its headroom.
// 33 is a typing click at gain 1 and a hush cue at 15, 86 a footstep at 1 and
// a one-shot at 5: each is levelled between its two uses.
struct Level {
  double gain;
  std::initializer_list<int32_t> indices;
};
const Level kLevels[] = {
    // Cues, voices, hush sounds, the keeper's approach and its song, at the
    // listener.
    {15, {56, 34, 14, 49, 21, 15, 12, 28, 42, 48, 53, 72, 81, 83, 41}},
    // On the player's emitter (a third or more lost with the distance), or
    // the signature's on the director's.
    {10, {22}},
    {5, {46, 30, 50, 73, 62, 71, 38, 24}},
    {2, {33, 86}},
};
constexpr double kLevelledPeak = 0.3;

// The sound's own peak, else the levelled one.
double Peak(int32_t index, double own) {
  const double gain = Sound_Gain(index);
  return gain > 1 ? kLevelledPeak / gain : own;
}

// ---- Building blocks -----------------------------------------------------------

// xorshift64*: the same numbers on every machine for the same seed.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  double Unit() {  // [0, 1)
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<double>((state_ * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
  }
  double Signed() { return 2 * Unit() - 1; }
  double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  uint64_t state_;
};

using Buffer = std::vector<double>;

size_t Frames(double seconds) {
  return static_cast<size_t>(std::lround(seconds * kRate));
}
double Time(size_t frame) {
  return static_cast<double>(frame) / kRate;
}

// A frequency rounded to a whole number of cycles over `seconds`, so that a
// loop of that length repeats it exactly.
double Periodic(double hz, double seconds) {
  return std::max(1.0, std::round(hz * seconds)) / seconds;
}

// A one-pole low-pass coefficient for a cut-off.
double Pole(double hz) {
  return 1 - std::exp(-kTau * hz / kRate);
}

// Filters over the buffer as a ring: a first pass settles the state at the
// end, and the second pass starts from it, so the output repeats seamlessly.
void LowPassRing(Buffer& b, double hz) {
  const double a = Pole(hz);
  double y = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (double& x : b) {
      y += a * (x - y);
      if (pass == 1) x = y;
    }
}
void LowPass(Buffer& b, double hz) {
  const double a = Pole(hz);
  double y = 0;
  for (double& x : b) x = y += a * (x - y);
}
void HighPass(Buffer& b, double hz) {
  const double a = Pole(hz);
  double y = 0;
  for (double& x : b) {
    y += a * (x - y);
    x -= y;
  }
}

// A two-pole resonator (band-pass) at `hz` with bandwidth `width`; `ring`
// filters as a ring like LowPassRing.
void Resonate(Buffer& b, double hz, double width, bool ring = false) {
  const double r = std::exp(-kPi * width / kRate);
  const double c = 2 * r * std::cos(kTau * hz / kRate), gain = 1 - r;
  double y1 = 0, y2 = 0;
  for (int pass = ring ? 0 : 1; pass < 2; ++pass)
    for (double& x : b) {
      const double y = gain * x + c * y1 - r * r * y2;
      y2 = y1;
      y1 = y;
      if (pass == 1) x = y;
    }
}

Buffer Noise(size_t frames, Rng& rng) {
  Buffer b(frames);
  for (double& x : b) x = rng.Signed();
  return b;
}

// A tone with its first harmonics (at most 16), each weaker by 1/h^tilt;
// sin(h x) by the recurrence 2 cos(x) sin((h-1) x) - sin((h-2) x).
double Harmonics(double phase, int count, double tilt) {
  thread_local double lastTilt = -1, weights[17];
  if (tilt != lastTilt) {
    for (int h = 1; h <= 16; ++h) weights[h] = std::pow(h, -tilt);
    lastTilt = tilt;
  }
  const double s1 = std::sin(phase), twoCos = 2 * std::cos(phase);
  double previous = 0, current = s1, sum = 0;
  for (int h = 1; h <= count && h <= 16; ++h) {
    sum += weights[h] * current;
    const double next = twoCos * current - previous;
    previous = current;
    current = next;
  }
  return sum;
}

// Attack, then an exponential decay with time constant `tau`.
double Strike(double t, double attack, double tau) {
  return t < attack ? t / attack : std::exp(-(t - attack) / tau);
}

// Fades both ends to zero so a one-shot starts and stops without a click.
void FadeEnds(Buffer& b, double in, double out) {
  const size_t n = b.size(), fi = std::min(n, Frames(in)), fo = std::min(n, Frames(out));
  for (size_t i = 0; i < fi; ++i) b[i] *= static_cast<double>(i) / static_cast<double>(fi);
  for (size_t i = 0; i < fo; ++i) b[n - 1 - i] *= static_cast<double>(i) / static_cast<double>(fo);
}

void Mix(Buffer& into, const Buffer& from, double gain) {
  for (size_t i = 0; i < into.size() && i < from.size(); ++i) into[i] += gain * from[i];
}

std::vector<int16_t> ToPcm(Buffer b, double peak) {
  double most = 0;
  for (double x : b) most = std::max(most, std::fabs(x));
  const double scale = most > 0 ? peak * 32767 / most : 0;
  std::vector<int16_t> out(b.size());
  for (size_t i = 0; i < b.size(); ++i) out[i] = static_cast<int16_t>(std::lround(b[i] * scale));
  return out;
}

double Note(double semitonesFromA) {
  return 440 * std::pow(2.0, semitonesFromA / 12);
}

// ---- Music ---------------------------------------------------------------------

// Chords as semitones from A440; the pad fades each into the next with
// overlapping raised cosines that sum to one.
struct Progression {
  std::vector<std::vector<double>> chords;
  double seconds;  // the whole progression
  bool ring;       // windows wrap, for a loop
};

Buffer Pad(const Progression& p, Rng& rng) {
  const size_t n = Frames(p.seconds);
  const double seg = p.seconds / static_cast<double>(p.chords.size());
  Buffer b(n, 0.0);
  for (size_t c = 0; c < p.chords.size(); ++c) {
    const double centre = (static_cast<double>(c) + 0.5) * seg;
    for (double semis : p.chords[c]) {
      const double hz = p.ring ? Periodic(Note(semis), p.seconds) : Note(semis);
      // A second voice a few cycles over the loop away: a slow beat.
      const double beat = (p.ring ? 2.0 : 1.5) / p.seconds * (1 + std::floor(rng.Unit() * 3));
      // Random phases: partials all rising from zero together would make
      // the loop's seam its steepest point.
      const double phase = kTau * rng.Unit(), other = kTau * rng.Unit();
      for (size_t i = 0; i < n; ++i) {
        const double t = Time(i);
        double d = t - centre;
        if (p.ring) d -= p.seconds * std::round(d / p.seconds);
        if (std::fabs(d) >= seg) continue;
        const double w = 0.5 + 0.5 * std::cos(kPi * d / seg);
        b[i] += w * (Harmonics(kTau * hz * t + phase, 3, 1.6) +
                     0.7 * Harmonics(kTau * (hz + beat) * t + other, 3, 1.6));
      }
    }
  }
  return b;
}

// A soft low thump at each chord's start (placed around the ring for loops).
void Pulses(Buffer& b, const Progression& p, double gain) {
  const size_t n = b.size();
  const double seg = p.seconds / static_cast<double>(p.chords.size());
  const size_t len = Frames(0.9);
  for (size_t c = 0; c < p.chords.size(); ++c) {
    const size_t at = Frames(static_cast<double>(c) * seg);
    for (size_t k = 0; k < len; ++k) {
      const size_t i = p.ring ? (at + k) % n : at + k;
      if (i >= n) break;
      const double t = Time(k);
      b[i] += gain * std::sin(kTau * (55 - 15 * t) * t) * Strike(t, 0.01, 0.18);
    }
  }
}

// The air under the music: noise, dark and slowly swelling.
void Air(Buffer& b, double seconds, Rng& rng, double gain, bool ring) {
  Buffer air = Noise(b.size(), rng);
  if (ring)
    LowPassRing(air, 300);
  else
    LowPass(air, 300);
  const double swell = ring ? Periodic(0.1, seconds) : 0.1;
  for (size_t i = 0; i < b.size(); ++i)
    b[i] += gain * air[i] * (0.6 + 0.4 * std::sin(kTau * swell * Time(i)));
}

std::vector<int16_t> Music(int32_t index) {
  Rng rng(static_cast<uint64_t>(index));
  // Two slow minor loops: 77 the facility's, 66 the house's.
  Progression p =
      index == 77 ? Progression{{{-21, -14, -9}, {-25, -18, -13}, {-23, -16, -11}, {-26, -19, -14}}, 32, true}
                  : Progression{{{-19, -12, -8}, {-22, -15, -10}, {-17, -10, -6}, {-24, -17, -12}}, 24, true};
  Buffer b = Pad(p, rng);
  Pulses(b, p, 1.2);
  Air(b, p.seconds, rng, 0.8, true);
  return ToPcm(std::move(b), Peak(index, 0.45));
}

std::vector<int16_t> EndMusic(int32_t index) {
  Rng rng(static_cast<uint64_t>(index));
  Progression p{{{-21, -14, -9},
                 {-16, -9, -5},
                 {-19, -12, -7},
                 {-14, -7, -2},
                 {-21, -14, -9},
                 {-17, -10, -5},
                 {-16, -9, -4},
                 {-21, -16, -9}},
                90,
                false};
  Buffer b = Pad(p, rng);
  Pulses(b, p, 0.8);
  Air(b, p.seconds, rng, 0.5, false);
  // A bell melody over the pad, one note every 2.5 s after the first bars.
  const double melody[] = {3, 0, -2, -5, -4, -7, -9, -5, -2, 0, 3, 7, 5, 3, 0, -2, -4, -5, -9, -12};
  size_t k = 0;
  for (double at = 10; at < 80 && k < std::size(melody); at += 2.5, ++k) {
    const double hz = Note(melody[k]);
    const size_t from = Frames(at), len = Frames(3.5);
    for (size_t j = 0; j < len && from + j < b.size(); ++j) {
      const double t = Time(j);
      b[from + j] +=
          0.9 * Strike(t, 0.005, 0.9) * (std::sin(kTau * hz * t) + 0.3 * std::sin(kTau * hz * 2.76 * t));
    }
  }
  FadeEnds(b, 4, 10);
  return ToPcm(std::move(b), Peak(index, 0.5));
}

// ---- Loops -------------------------------------------------------------------------

std::vector<int16_t> Loop(int32_t index) {
  Rng rng(static_cast<uint64_t>(index));
  const double seconds = index == 78 ? 12 : index == 59 ? 3 : 6;
  const size_t n = Frames(seconds);
  Buffer b(n, 0.0);
  if (index == 78) {
    // The building's ambience: a low rumble, wind swelling and a faint hum.
    Buffer rumble = Noise(n, rng);
    LowPassRing(rumble, 90);
    LowPassRing(rumble, 90);
    Buffer wind = Noise(n, rng);
    Resonate(wind, 500, 300, true);
    const double swell = Periodic(0.25, seconds), hum = Periodic(50, seconds);
    for (size_t i = 0; i < n; ++i) {
      const double t = Time(i);
      b[i] = 6 * rumble[i] + 3 * wind[i] * (0.5 + 0.5 * std::sin(kTau * swell * t)) +
             0.05 * Harmonics(kTau * hum * t, 4, 1);
    }
  } else if (index == 29) {
    // The moon's drone: low tones beating slowly against each other.
    const double a = Periodic(73.4, seconds), c = Periodic(110, seconds), d = Periodic(110.5, seconds);
    const double shimmer = Periodic(1320, seconds), wobble = Periodic(0.5, seconds);
    for (size_t i = 0; i < n; ++i) {
      const double t = Time(i);
      b[i] = Harmonics(kTau * a * t + 1.1, 5, 1.2) + 0.6 * std::sin(kTau * c * t + 2.3) +
             0.6 * std::sin(kTau * d * t + 4.1) +
             0.08 * std::sin(kTau * shimmer * t) * (0.5 + 0.5 * std::sin(kTau * wobble * t));
    }
  } else if (index == 83) {
    // The keeper coming: a heavy heartbeat under a low dissonant swell.
    const double beat = Periodic(1.2, seconds), low = Periodic(46, seconds), rub = Periodic(49, seconds);
    const double period = 1 / beat;
    for (size_t i = 0; i < n; ++i) {
      const double t = Time(i);
      const double in = std::fmod(t + period / 2, period);  // the seam between two beats
      const double thump =
          Strike(in, 0.01, 0.08) + 0.7 * Strike(std::max(0.0, in - 0.22), 0.01, 0.1) * (in > 0.22);
      b[i] = thump * std::sin(kTau * 50 * in) +
             0.35 * (std::sin(kTau * low * t + 0.7) + std::sin(kTau * rub * t + 2.9));
    }
  } else {
    // The toy's growl: rough noise through a throat, shaken thirty times a
    // second.
    Buffer throat = Noise(n, rng);
    Resonate(throat, 180, 120, true);
    Resonate(throat, 420, 200, true);
    const double rattle = Periodic(31, seconds), breath = Periodic(0.67, seconds);
    for (size_t i = 0; i < n; ++i) {
      const double t = Time(i);
      b[i] =
          throat[i] * (0.55 + 0.45 * std::sin(kTau * rattle * t)) * (0.7 + 0.3 * std::sin(kTau * breath * t));
    }
  }
  return ToPcm(std::move(b), Peak(index, index == 78 ? 0.4 : 0.5));
}

// ---- Steps and clicks ------------------------------------------------------------------

enum class Surface { kFloor, kHard, kDoll, kToy };

Surface SurfaceOf(int32_t index) {
  switch (index) {
    case 37:
    case 86:
      return Surface::kHard;
    case 5:
    case 82:
    case 61:
    case 51:
      return Surface::kDoll;
    case 4:
    case 20:
    case 84:
    case 27:
      return Surface::kToy;
    default:
      return Surface::kFloor;
  }
}

std::vector<int16_t> Step(int32_t index) {
  Rng rng(static_cast<uint64_t>(index));
  const Surface surface = SurfaceOf(index);
  const double seconds = rng.Between(0.16, 0.2);
  const size_t n = Frames(seconds);
  Buffer scuff = Noise(n, rng);
  Buffer b(n, 0.0);
  const double thud = rng.Between(70, 95);
  // The player's steps are heard from the camera, over the music's bass and
  // the building's rumble and under the main bus's 700 Hz low-pass: each
  // carries a knock of the heel between the two, sharp at its start.
  const double knock = rng.Between(240, 340);
  switch (surface) {
    case Surface::kFloor:
      LowPass(scuff, 650);
      HighPass(scuff, 200);
      for (size_t i = 0; i < n; ++i) {
        const double t = Time(i);
        b[i] = 2 * scuff[i] * Strike(t, 0.002, 0.03) +
               0.8 * std::sin(kTau * knock * t) * Strike(t, 0.0015, 0.03) +
               0.5 * std::sin(kTau * thud * t) * Strike(t, 0.003, 0.035);
      }
      break;
    case Surface::kHard:
      Resonate(scuff, rng.Between(450, 600), 200);
      for (size_t i = 0; i < n; ++i) {
        const double t = Time(i);
        b[i] = 4 * scuff[i] * Strike(t, 0.001, 0.02) +
               0.6 * std::sin(kTau * 1.6 * knock * t) * Strike(t, 0.001, 0.025) +
               0.4 * std::sin(kTau * thud * t) * Strike(t, 0.002, 0.03);
      }
      break;
    case Surface::kDoll: {
      // Porcelain on the floor: a hard click and a short ring.
      const double ring = rng.Between(2400, 3400);
      HighPass(scuff, 2000);
      for (size_t i = 0; i < n; ++i) {
        const double t = Time(i);
        b[i] = scuff[i] * Strike(t, 0.0005, 0.006) + 0.4 * std::sin(kTau * ring * t) * Strike(t, 0.001, 0.03);
      }
      break;
    }
    case Surface::kToy: {
      // A plush thud with a squeak that rises.
      LowPass(scuff, 500);
      const double from = rng.Between(800, 1000);
      double phase = 0;
      for (size_t i = 0; i < n; ++i) {
        const double t = Time(i);
        phase += kTau * (from + 2500 * t) / kRate;
        b[i] = 2 * scuff[i] * Strike(t, 0.006, 0.04) + 0.35 * std::sin(phase) * Strike(t, 0.02, 0.04);
      }
      break;
    }
  }
  FadeEnds(b, 0.0005, 0.02);
  return ToPcm(std::move(b),
               Peak(index, surface == Surface::kFloor || surface == Surface::kHard ? 0.8 : 0.6));
}

// A key struck: a dull knock with a little rattle, all of it under the
// 700 Hz low-pass that the director puts on the main bus.
std::vector<int16_t> Click(int32_t index) {
  Rng rng(static_cast<uint64_t>(index));
  const size_t n = Frames(0.04);
  Buffer b = Noise(n, rng);
  LowPass(b, 500);
  LowPass(b, 500);
  const double knock = index == 33 ? 430 : 360;
  for (size_t i = 0; i < n; ++i) {
    const double t = Time(i);
    b[i] = 4 * b[i] * Strike(t, 0.0005, 0.005) + std::sin(kTau * knock * t) * Strike(t, 0.0008, 0.008) +
           0.5 * std::sin(kTau * 150 * t) * Strike(t, 0.001, 0.006);
  }
  FadeEnds(b, 0.0005, 0.01);
  return ToPcm(std::move(b), Peak(index, 0.3));
}

// ---- Voices ------------------------------------------------------------------------------

// Vowels as two formant frequencies.
constexpr double kVowels[][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {440, 1020}, {300, 870}};

// Voiced syllables through formants over a breath: no words, only the
// shape of speech.
Buffer Voice(Rng& rng, double seconds, double pitch, int syllables, double vibrato) {
  const size_t n = Frames(seconds);
  Buffer b(n, 0.0);
  const double syllable = seconds / syllables;
  double phase = 0;
  for (int s = 0; s < syllables; ++s) {
    const size_t from = Frames(s * syllable), to = std::min(n, Frames((s + 1) * syllable));
    const double* vowel = kVowels[static_cast<size_t>(rng.Unit() * std::size(kVowels))];
    const double bend = rng.Between(-0.15, 0.1), length = rng.Between(0.6, 0.95);
    Buffer source(to - from, 0.0);
    for (size_t i = from; i < to; ++i) {
      const double t = Time(i - from), u = t / syllable;
      const double hz = pitch * (1 + bend * u) * (1 + vibrato * std::sin(kTau * 5.5 * Time(i)));
      phase += kTau * hz / kRate;
      const double env = u < length ? std::sin(kPi * u / length) : 0;
      source[i - from] = env * Harmonics(phase, 12, 1.0);
    }
    Buffer first = source, second = source;
    Resonate(first, vowel[0], 90);
    Resonate(second, vowel[1], 120);
    for (size_t i = from; i < to; ++i) b[i] = first[i - from] + 0.6 * second[i - from];
  }
  Buffer breath = Noise(n, rng);
  Resonate(breath, 1500, 1200);
  Mix(b, breath, 0.3);
  return b;
}

std::vector<int16_t> Murmur(int32_t index) {
  Rng rng(static_cast<uint64_t>(index));
  Buffer b =
      Voice(rng, rng.Between(1.6, 2.2), rng.Between(95, 170), 4 + static_cast<int>(rng.Unit() * 4), 0.01);
  FadeEnds(b, 0.01, 0.05);
  return ToPcm(std::move(b), Peak(index, 0.5));
}

std::vector<int16_t> Song(int32_t index) {
  Rng rng(static_cast<uint64_t>(index));
  // A slow lullaby falling in a minor key, sung on open vowels.
  const double melody[] = {-2, -5, -9, -7, -10, -14};
  const double note = 0.75;
  Buffer b(Frames(note * std::size(melody) + 0.3), 0.0);
  double phase = 0;
  for (size_t k = 0; k < std::size(melody); ++k) {
    const double hz = Note(melody[k] - 12);
    const size_t from = Frames(k * note), len = Frames(note + 0.3);
    Buffer source(len, 0.0);
    for (size_t j = 0; j < len; ++j) {
      const double t = Time(j);
      phase += kTau * hz * (1 + 0.012 * std::sin(kTau * 5 * t)) / kRate;
      const double env = std::min(1.0, t / 0.08) * (t < note ? 1 : std::exp(-(t - note) / 0.08));
      source[j] = env * Harmonics(phase, 10, 1.1);
    }
    Buffer vowel = source;
    Resonate(vowel, k % 2 ? 570 : 730, 100);
    Resonate(source, k % 2 ? 840 : 1090, 140);
    for (size_t j = 0; j < len && from + j < b.size(); ++j) b[from + j] += vowel[j] + 0.5 * source[j];
  }
  Buffer breath = Noise(b.size(), rng);
  Resonate(breath, 2000, 1500);
  Mix(b, breath, 0.15);
  FadeEnds(b, 0.02, 0.2);
  return ToPcm(std::move(b), Peak(index, 0.5));
}

// ---- Cues and one-shots --------------------------------------------------------------------

// A bell-like cluster of inharmonic partials, with a swell before it.
std::vector<int16_t> Cue(int32_t index) {
  Rng rng(static_cast<uint64_t>(index));
  const bool moon =
      index == 53 || index == 42 || index == 12 || index == 72 || index == 48 || index == 28 || index == 81;
  const double seconds = rng.Between(1.8, 2.6), swell = rng.Between(0.2, 0.5);
  const double base = moon ? rng.Between(600, 1100) : rng.Between(150, 320);
  const double ratios[] = {1, moon ? 2.4 : 1.19, moon ? 3.9 : 1.5, moon ? 5.4 : 2.01};
  const size_t n = Frames(seconds);
  Buffer b(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    const double t = Time(i);
    const double env = t < swell ? std::pow(t / swell, 2) : std::exp(-(t - swell) / (moon ? 0.5 : 0.7));
    double s = 0;
    for (size_t k = 0; k < std::size(ratios); ++k) s += std::sin(kTau * base * ratios[k] * t) / (1 + k);
    b[i] = env * s;
  }
  Buffer hiss = Noise(n, rng);
  Resonate(hiss, base * 2, base);
  for (size_t i = 0; i < n; ++i) b[i] += 2 * hiss[i] * Strike(Time(i), swell, 0.3);
  FadeEnds(b, 0.005, 0.2);
  return ToPcm(std::move(b), Peak(index, 0.55));
}

enum class Shot { kImpact, kCreak, kClank, kBang, kChime, kSwitch };

Shot ShotOf(int32_t index) {
  switch (index) {
    case 13:
    case 10:
    case 39:
    case 62:
      return Shot::kChime;  // 13: the code is right
    case 9:
    case 46:
    case 67:
      return Shot::kBang;
    case 2:
    case 22:
    case 57:
    case 71:
      return Shot::kCreak;
    case 7:
    case 23:
    case 60:
    case 73:
      return Shot::kClank;
    case 19:
    case 30:
    case 50:
    case 65:
      return Shot::kSwitch;
    default:
      return Shot::kImpact;
  }
}

std::vector<int16_t> OneShot(int32_t index) {
  Rng rng(static_cast<uint64_t>(index));
  const Shot shot = ShotOf(index);
  const double seconds = shot == Shot::kCreak    ? rng.Between(1.0, 1.6)
                         : shot == Shot::kSwitch ? rng.Between(0.2, 0.35)
                                                 : rng.Between(0.6, 1.1);
  const size_t n = Frames(seconds);
  Buffer b(n, 0.0);
  Buffer noise = Noise(n, rng);
  switch (shot) {
    case Shot::kImpact: {
      LowPass(noise, rng.Between(600, 1500));
      const double thud = rng.Between(45, 80);
      for (size_t i = 0; i < n; ++i) {
        const double t = Time(i);
        b[i] = 2 * noise[i] * Strike(t, 0.002, 0.08) + std::sin(kTau * thud * t) * Strike(t, 0.002, 0.15);
      }
      break;
    }
    case Shot::kCreak: {
      // A hinge: a rough tone sliding slowly, stuttering as it goes.
      const double from = rng.Between(180, 320), to = from * rng.Between(1.3, 1.8),
                   stutter = rng.Between(18, 30);
      double phase = 0;
      for (size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(n);
        phase += kTau * (from + (to - from) * u) / kRate;
        const double grain = 0.5 + 0.5 * std::sin(kTau * stutter * Time(i));
        b[i] = std::sin(kPi * u) * grain * grain * Harmonics(phase, 8, 0.8);
      }
      Resonate(b, 1200, 900);
      break;
    }
    case Shot::kClank: {
      const double base = rng.Between(300, 600);
      const double ratios[] = {1, 2.76, 5.40, 8.93};
      for (size_t i = 0; i < n; ++i) {
        const double t = Time(i);
        double s = 0;
        for (size_t k = 0; k < std::size(ratios); ++k)
          s += std::sin(kTau * base * ratios[k] * t) * std::exp(-t * (3 + 3 * k));
        b[i] = s + noise[i] * Strike(t, 0.0005, 0.01);
      }
      break;
    }
    case Shot::kBang: {
      Buffer tail = noise;
      LowPass(tail, 700);
      for (size_t i = 0; i < n; ++i) {
        const double t = Time(i);
        b[i] = noise[i] * Strike(t, 0.0005, 0.02) + 3 * tail[i] * Strike(t, 0.002, 0.2) +
               std::sin(kTau * 60 * t) * Strike(t, 0.001, 0.06);
      }
      break;
    }
    case Shot::kChime: {
      // Two tones rising: a fifth, then the octave.
      const double base = rng.Between(520, 700);
      for (size_t i = 0; i < n; ++i) {
        const double t = Time(i), second = std::max(0.0, t - 0.12);
        b[i] = std::sin(kTau * base * t) * Strike(t, 0.003, 0.25) +
               (t > 0.12) * std::sin(kTau * base * 1.5 * second) * Strike(second, 0.003, 0.3) +
               0.5 * (t > 0.24) * std::sin(kTau * base * 2 * (t - 0.24)) *
                   Strike(std::max(0.0, t - 0.24), 0.003, 0.3);
      }
      break;
    }
    case Shot::kSwitch: {
      HighPass(noise, 800);
      const double tone = rng.Between(900, 1400);
      for (size_t i = 0; i < n; ++i) {
        const double t = Time(i), second = std::max(0.0, t - 0.07);
        b[i] = noise[i] * (Strike(t, 0.0005, 0.005) + (t > 0.07) * Strike(second, 0.0005, 0.005)) +
               0.3 * std::sin(kTau * tone * t) * Strike(t, 0.001, 0.04);
      }
      break;
    }
  }
  FadeEnds(b, 0.001, 0.05);
  return ToPcm(std::move(b), Peak(index, 0.6));
}

}  // namespace

double Sound_Gain(int32_t index) {
  for (const Level& l : kLevels)
    if (std::find(l.indices.begin(), l.indices.end(), index) != l.indices.end()) return l.gain;
  return 1;
}

Range Role_Range(Role role) {
  switch (role) {
    case Role::kSilence:
      return {0.1, 0.1, false};
    case Role::kMusic:
      return {20, 40, true};
    case Role::kLoop:
      return {1, 30, true};
    case Role::kStep:
      return {0.01, 0.25, false};
    case Role::kClick:
      return {0.005, 0.06, false};
    case Role::kMurmur:
      return {0.3, 2.5, false};
    case Role::kCue:
      return {0.3, 3, false};
    case Role::kOneShot:
      return {0.05, 3, false};
    case Role::kSong:
      return {3, 6, false};
    case Role::kEndMusic:
      return {85, 95, false};
  }
  return {0, 0, false};
}

const char* Role_Name(Role role) {
  constexpr const char* kNames[] = {"silence", "music", "loop",     "footstep", "typing click",
                                    "murmur",  "cue",   "one-shot", "song",     "end music"};
  return kNames[static_cast<int>(role)];
}

Role Sound_Role(int32_t index) {
  for (const Use& u : kUses)
    if (std::find(u.indices.begin(), u.indices.end(), index) != u.indices.end()) return u.role;
  return Role::kSilence;
}

std::vector<int16_t> Sound_Make(int32_t index) {
  switch (Sound_Role(index)) {
    case Role::kSilence:
      return std::vector<int16_t>(Frames(0.1), 0);
    case Role::kMusic:
      return Music(index);
    case Role::kLoop:
      return Loop(index);
    case Role::kStep:
      return Step(index);
    case Role::kClick:
      return Click(index);
    case Role::kMurmur:
      return Murmur(index);
    case Role::kCue:
      return Cue(index);
    case Role::kOneShot:
      return OneShot(index);
    case Role::kSong:
      return Song(index);
    case Role::kEndMusic:
      return EndMusic(index);
  }
  return {};
}

Steps Sound_Steps(std::span<const int16_t> samples) {
  Steps s;
  for (size_t i = 1; i < samples.size(); ++i)
    s.inside = std::max(s.inside, std::abs(samples[i] - samples[i - 1]));
  if (!samples.empty()) s.seam = std::abs(samples.front() - samples.back());
  return s;
}

std::string Sound_Check(int32_t index, std::span<const int16_t> samples, int32_t rate) {
  const Role role = Sound_Role(index);
  const Range range = Role_Range(role);
  const double seconds = rate > 0 ? static_cast<double>(samples.size()) / rate : 0;
  char text[160];
  // A frame either way of the bounds is the rounding of a length to frames.
  const double slack = 1.0 / kRate;
  if (seconds < range.minSeconds - slack || seconds > range.maxSeconds + slack) {
    std::snprintf(text, sizeof text, "%s of %.3f s, outside %g-%g s", Role_Name(role), seconds,
                  range.minSeconds, range.maxSeconds);
    return text;
  }
  if (range.loops) {
    const Steps s = Sound_Steps(samples);
    if (s.seam > s.inside) {
      std::snprintf(text, sizeof text, "%s clicks at its seam: a step of %d across it, at most %d inside",
                    Role_Name(role), s.seam, s.inside);
      return text;
    }
  }
  return {};
}

}  // namespace gamesounds
