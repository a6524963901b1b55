#include "gfx/images/embedded_images.h"

#include <cstring>
#include <vector>

#include "core/errors/console.h"

namespace {

struct EmbeddedImageTable {
  std::vector<EmbeddedImage> images;
  const EmbeddedImage* fallback = nullptr;
};

EmbeddedImageTable& Table() {
  static auto* table = new EmbeddedImageTable;  // lives to exit
  return *table;
}

uint32_t U32At(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The zero-terminated text at offset, or null when it does not end inside the file.
bool TextAt(const uint8_t* file, size_t fileSize, uint32_t offset, const char** out) {
  *out = nullptr;
  if (offset == 0) return true;
  if (offset >= fileSize || std::memchr(file + offset, 0, fileSize - offset) == nullptr) return false;
  *out = reinterpret_cast<const char*>(file + offset);
  return true;
}

}  // namespace

bool EMBI_Load(const uint8_t* file, size_t fileSize, size_t chunkOffset, size_t chunkSize) {
  EmbeddedImage_Clear();
  if (chunkOffset > fileSize || fileSize - chunkOffset < chunkSize || chunkSize < 8) return false;
  const uint8_t* chunk = file + chunkOffset;
  if (U32At(chunk) != 1) {
    DebugConsole->Output("EMBI: version %u is not one this runner reads\n", U32At(chunk));
    return false;
  }
  const uint32_t count = U32At(chunk + 4);
  if (count > (chunkSize - 8) / 8) return false;
  std::vector<EmbeddedImage> images(count);
  const char* why = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* pair = chunk + 8 + 8 * size_t{i};
    if (!TextAt(file, fileSize, U32At(pair), &images[i].name) ||
        !TPageEntry_FromFile(file, fileSize, U32At(pair + 4), &images[i].entry, &why)) {
      return false;
    }
  }
  for (const EmbeddedImage& image : images) TPageEntry_Register(image.entry);
  Table().images = std::move(images);
  return true;
}

const EmbeddedImage* EmbeddedImage_Find(const char* name, bool contains) {
  if (name == nullptr) return nullptr;
  for (const EmbeddedImage& image : Table().images) {
    if (image.name == nullptr) continue;
    if (contains ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0)
      return &image;
  }
  return nullptr;
}

const EmbeddedImage* EmbeddedImage_FindFallback() {
  Table().fallback = EmbeddedImage_Find("fallbacktexture", true);
  return Table().fallback;
}

const EmbeddedImage* EmbeddedImage_Fallback() {
  return Table().fallback;
}

int EmbeddedImage_Count() {
  return static_cast<int>(Table().images.size());
}

void EmbeddedImage_Clear() {
  Table().images.clear();
  Table().fallback = nullptr;
}
