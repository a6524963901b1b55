#pragma once
// The game's pictures, generated: the model textures, the clues (the
// poster with the keypad's answer, the print and the faces of the wall
// panels), the opening's talking face, the keeper's face and the facing
// marker. Each sprite's frames are written side by side as one PNG strip
// under the media folder, where the data file's sprite table names it.
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/canvas.h"

namespace pictures {

struct SpritePicture {
  int32_t sprite;    // the slot in the data file's sprite table
  const char* file;  // the strip's file name under the media folder
  int frames, width, height;
};
extern const SpritePicture kSpritePictures[];
extern const int kSpritePictureCount;

// The frames of one sprite of the table, in order; empty for a slot the
// table does not hold.
std::vector<Canvas> Pictures_Frames(int32_t sprite);

// The texts the poster shows, by language (0 English, 1 Italian): its
// heading lines, then the keypad's answer.
std::vector<std::string> Pictures_PosterLines(int language);

// Writes every strip into `folder` (made when missing). False, with the
// file and the fault, when one cannot be encoded or written.
bool Pictures_Write(const std::string& folder, std::string* error);

// Painters, by what they show; each returns its frames.
std::vector<Canvas> Paint_ModelTexture(int32_t sprite);
std::vector<Canvas> Paint_Clue(int32_t sprite);

}  // namespace pictures
