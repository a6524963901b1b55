#pragma once
// The content build's texture-page packer: images are trimmed of their
// transparent margins and placed on pages in shelves, each image giving one
// texture-page entry. The pages are then stored in the form an encoder makes
// (PNG, or the runner's own page format).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shell/writer/assets/texture_chunks.h"

namespace datafile {

// Pixels are RGBA words (red in the low byte), rows from the top.
struct PackImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // Font pages keep their margins: glyph rectangles are read relative to the
  // entry's untrimmed corner.
  bool trim = true;
};

struct PagePixels {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

struct PackOptions {
  int pageSize = 2048;  // the largest page side
  int padding = 1;      // transparent texels between images
};

struct PackedPages {
  std::vector<TexturePageEntry> entries;  // one per image, in order; `texture` is the page number
  std::vector<PagePixels> pages;
};

// False, with the reason, when an image is empty or larger than a page.
bool PackPages(std::span<const PackImage> images, const PackOptions& options, PackedPages* out,
               std::string* error);

// Stores each page through the encoder (scalable pages, no mips).
using PageEncoder = std::function<std::vector<uint8_t>(const PagePixels&)>;
std::vector<TextureDef> PagesToTextures(std::span<const PagePixels> pages, const PageEncoder& encode);

}  // namespace datafile
