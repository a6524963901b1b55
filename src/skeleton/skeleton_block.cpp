// The skeleton block of a sprite in the game data file: checked against the
// block before anything is read from it.
#include <cstring>

#include "draw/sprites/sprite.h"
#include "skeleton/skeleton_sprite.h"

namespace {

bool Word(const uint8_t* image, size_t at, size_t end, int32_t* out) {
  if (at > end || end - at < 4) return false;
  std::memcpy(out, image + at, 4);
  return true;
}

}  // namespace

// Versions 0 and 1: version, a word not read, the two text lengths, three
// page words (width, height, not read), the texts. Versions 2 and 3: the
// same up to the lengths, the page count, the texts, 12 bytes a page.
bool SkeletonSprite_LoadBlock(CSprite* sprite, const uint8_t* image, size_t at, size_t end,
                              std::string* error) {
  int32_t version = 0, unused = 0, jsonLength = 0, atlasLength = 0;
  if (!Word(image, at, end, &version) || !Word(image, at + 4, end, &unused) ||
      !Word(image, at + 8, end, &jsonLength) || !Word(image, at + 12, end, &atlasLength)) {
    return *error = "the skeleton block runs past the file", false;
  }
  if (version < 0 || version > 3)
    return *error = "skeleton block version " + std::to_string(version) + " is not 0 to 3", false;
  if (jsonLength <= 0 || atlasLength < 0)
    return *error = "the skeleton block's text lengths are out of range", false;
  size_t texts = at + 16;
  int32_t pageWidth = 0, pageHeight = 0, pageCount = 0;
  if (version < 2) {
    if (!Word(image, texts, end, &pageWidth) || !Word(image, texts + 4, end, &pageHeight)) {
      return *error = "the skeleton block runs past the file", false;
    }
    texts += 12;
  } else {
    if (!Word(image, texts, end, &pageCount)) return *error = "the skeleton block runs past the file", false;
    texts += 4;
    if (pageCount < 0 || size_t(pageCount) > sprite->tpes.size()) {
      return *error = "the skeleton block's page count is past the sprite's page entries", false;
    }
  }
  const size_t need = size_t(jsonLength) + size_t(atlasLength) + 12 * size_t(pageCount);
  if (texts > end || end - texts < need)
    return *error = "the skeleton block's texts run past the block", false;
  auto* skeleton = new CSkeletonSprite();
  const uint8_t* text = image + texts;
  if (version < 2) {
    skeleton->LoadFromData(text, jsonLength, atlasLength, pageWidth, pageHeight,
                           sprite->tpes.empty() ? nullptr : sprite->tpes[0]);
  } else {
    skeleton->LoadFromDataWithPages(text, jsonLength, atlasLength, pageCount, sprite);
  }
  if (!skeleton->IsLoaded()) {
    *error = skeleton->LastError();
    delete skeleton;
    return false;
  }
  sprite->skeleton = skeleton;
  return true;
}
