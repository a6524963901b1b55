#include "shell/writer/assets/page_packer.h"

#include <algorithm>
#include <numeric>

namespace datafile {
namespace {

struct Trim {
  int left, top, width, height;
};

// The smallest rectangle holding every pixel whose alpha is not 0; a wholly
// transparent image keeps its first pixel.
Trim TrimOf(const PackImage& image) {
  if (!image.trim) return {0, 0, image.width, image.height};
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if ((image.pixels[static_cast<size_t>(y) * image.width + x] >> 24) == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// Shelf placement on one page: shelves fill left to right, top to bottom.
struct Shelf {
  int x = 0, y = 0, height = 0;
};

}  // namespace

bool PackPages(std::span<const PackImage> images, const PackOptions& options, PackedPages* out,
               std::string* error) {
  out->entries.assign(images.size(), {});
  out->pages.clear();
  std::vector<Trim> trims;
  for (size_t i = 0; i < images.size(); ++i) {
    const PackImage& image = images[i];
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
      *error = "image " + std::to_string(i) + " has no pixels";
      return false;
    }
    trims.push_back(TrimOf(image));
    if (trims.back().width + 2 * options.padding > options.pageSize ||
        trims.back().height + 2 * options.padding > options.pageSize) {
      *error = "image " + std::to_string(i) + " is larger than a page";
      return false;
    }
  }
  // Tallest first keeps the shelves full.
  std::vector<size_t> order(images.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return trims[a].height > trims[b].height; });

  std::vector<Shelf> shelves;        // the current shelf of each page
  std::vector<int> used, usedWidth;  // the extent used on each page
  for (size_t i : order) {
    const Trim& t = trims[i];
    const int w = t.width + 2 * options.padding, h = t.height + 2 * options.padding;
    // The current shelf of the first page with room, else a new shelf
    // below it, else a new page.
    size_t page = shelves.size();
    for (size_t p = 0; p < shelves.size() && page == shelves.size(); ++p) {
      Shelf& s = shelves[p];
      if (s.x + w <= options.pageSize && s.y + std::max(s.height, h) <= options.pageSize) {
        page = p;
      } else if (s.y + s.height + h <= options.pageSize) {
        s = {0, s.y + s.height, 0};
        page = p;
      }
    }
    if (page == shelves.size()) {
      shelves.push_back({});
      used.push_back(0);
      usedWidth.push_back(0);
    }
    Shelf& s = shelves[page];
    TexturePageEntry& e = out->entries[i];
    e.x = static_cast<int16_t>(s.x + options.padding);
    e.y = static_cast<int16_t>(s.y + options.padding);
    e.w = e.crop_width = static_cast<int16_t>(t.width);
    e.h = e.crop_height = static_cast<int16_t>(t.height);
    e.x_offset = static_cast<int16_t>(t.left);
    e.y_offset = static_cast<int16_t>(t.top);
    e.original_width = static_cast<int16_t>(images[i].width);
    e.original_height = static_cast<int16_t>(images[i].height);
    e.texture = static_cast<int16_t>(page);
    s.x += w;
    s.height = std::max(s.height, h);
    used[page] = std::max(used[page], s.y + s.height);
    usedWidth[page] = std::max(usedWidth[page], s.x);
  }
  // Each page as small as its contents allow, in powers of two.
  for (size_t p = 0; p < shelves.size(); ++p) {
    PagePixels page;
    page.width = std::min(options.pageSize, PowerOfTwoAtLeast(usedWidth[p]));
    page.height = std::min(options.pageSize, PowerOfTwoAtLeast(used[p]));
    out->pages.push_back(std::move(page));
  }
  for (PagePixels& page : out->pages) page.pixels.assign(static_cast<size_t>(page.width) * page.height, 0);
  for (size_t i = 0; i < images.size(); ++i) {
    const TexturePageEntry& e = out->entries[i];
    const Trim& t = trims[i];
    PagePixels& page = out->pages[static_cast<size_t>(e.texture)];
    for (int y = 0; y < t.height; ++y) {
      const uint32_t* row =
          images[i].pixels.data() + static_cast<size_t>(t.top + y) * images[i].width + t.left;
      std::copy(row, row + t.width,
                page.pixels.begin() + static_cast<ptrdiff_t>((e.y + y) * page.width + e.x));
    }
  }
  return true;
}

std::vector<TextureDef> PagesToTextures(std::span<const PagePixels> pages, const PageEncoder& encode) {
  std::vector<TextureDef> textures;
  for (size_t i = 0; i < pages.size(); ++i) {
    TextureDef t;
    t.flags = 1;  // scalable
    t.width = pages[i].width;
    t.height = pages[i].height;
    t.group_page = static_cast<int32_t>(i);
    t.image = encode(pages[i]);
    textures.push_back(std::move(t));
  }
  return textures;
}

}  // namespace datafile
