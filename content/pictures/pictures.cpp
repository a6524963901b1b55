#include "pictures/pictures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gfx/images/png_writer.h"

namespace pictures {

const SpritePicture kSpritePictures[] = {
    {0, "spr_lock.png", 1, 64, 64},
    {2, "spr_monster_toy.png", 1, 16, 16},
    {7, "spr_test_marker.png", 1, 16, 16},
    {11, "spr_monster_doll.png", 1, 16, 16},
    {13, "spr_gun.png", 1, 64, 64},
    {14, "spr_crowbar.png", 1, 64, 64},
    {15, "spr_safe.png", 1, 128, 128},
    {18, "spr_print_40x.png", 1, 256, 128},
    {19, "spr_key.png", 1, 64, 64},
    {24, "spr_manor.png", 1, 256, 256},
    {25, "spr_keeper.png", 1, 16, 16},
    {28, "spr_poster.png", 2, 128, 256},
    {33, "spr_moon.png", 1, 256, 128},
    {34, "spr_fridge.png", 1, 64, 128},
    {35, "spr_storage_shelf.png", 1, 128, 128},
    {40, "spr_face_keeper.png", 1, 128, 128},
    {46, "spr_skybox.png", 1, 256, 256},
    {47, "spr_camera.png", 1, 64, 64},
    {49, "spr_house.png", 1, 256, 256},
    {52, "spr_panel.png", 20, 64, 64},
    {53, "spr_face_talking.png", 6, 96, 96},
    {59, "spr_computer.png", 1, 128, 128},
    {62, "spr_furnitures.png", 1, 256, 256},
    {63, "spr_window_shutter.png", 1, 128, 128},
};
const int kSpritePictureCount = static_cast<int>(std::size(kSpritePictures));

std::vector<Canvas> Pictures_Frames(int32_t sprite) {
  std::vector<Canvas> frames = Paint_ModelTexture(sprite);
  return frames.empty() ? Paint_Clue(sprite) : frames;
}

bool Pictures_Write(const std::string& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const SpritePicture& p : kSpritePictures) {
    const std::string path = folder + "/" + p.file;
    const std::vector<Canvas> frames = Pictures_Frames(p.sprite);
    if (static_cast<int>(frames.size()) != p.frames)
      return *error = path + ": the painter made another frame count", false;
    // The frames side by side, as the sprite table reads a strip.
    std::vector<uint32_t> texels(static_cast<size_t>(p.width) * p.frames * p.height);
    for (int f = 0; f < p.frames; ++f) {
      if (frames[f].width() != p.width || frames[f].height() != p.height)
        return *error = path + ": frame " + std::to_string(f) + " is not " + std::to_string(p.width) + " x " +
                        std::to_string(p.height),
               false;
      for (int y = 0; y < p.height; ++y)
        std::copy_n(frames[f].texels().begin() + static_cast<ptrdiff_t>(y) * p.width, p.width,
                    texels.begin() + static_cast<ptrdiff_t>(y) * p.width * p.frames + f * p.width);
    }
    std::vector<uint8_t> png;
    if (!PNG_EncodeRGBA(reinterpret_cast<const uint8_t*>(texels.data()), p.width * p.frames, p.height, &png))
      return *error = path + ": cannot be encoded", false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) return *error = path + ": cannot be written", false;
  }
  return true;
}

}  // namespace pictures
