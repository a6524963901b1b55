#pragma once
// Animated GIF recording: frames taken from surfaces, each with its own
// palette (a learned one, or the fixed 3-3-2 palette), encoded by giflib
// into a growable buffer and saved as a file or handed over as a buffer.
#include <cstdint>

// The quantiser: learns a 256-colour palette for 32-bit pixels (red in the
// low byte), three entries reserved (0 black, 1 white, 2 the first sample).
class NeuQuant {
 public:
  NeuQuant(const uint32_t* pixels, int32_t count);
  void Learn();
  // Rounds the network into the colour map and sorts it by green.
  void FixAndIndex();
  // The colour-map row nearest to the colour.
  int32_t Search(int32_t b, int32_t g, int32_t r) const;
  // Row j: blue, green, red, the entry's index before sorting.
  const int32_t* Row(int32_t j) const { return colourMap_[j]; }

 private:
  int32_t Contest(double b, double g, double r);
  void Move(int32_t j, double factor, double b, double g, double r);

  const uint32_t* pixels_;
  int32_t count_;
  double network_[256][3];
  double bias_[256], freq_[256];
  int32_t colourMap_[256][4];
  int32_t index_[256];
};

// The fixed palette's index of an 8-bit colour.
inline int32_t Gif_FixedIndex(int32_t r, int32_t g, int32_t b) {
  return (r * 8 / 256) * 32 + (g * 8 / 256) * 4 + b * 4 / 256;
}

// Saves every open GIF's slot as empty (tests, a new game).
void Gif_Reset();
void Gif_RegisterBuiltins();
