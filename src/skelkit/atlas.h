#pragma once
// Texture atlases: pages (one image each) and the named regions cut from
// them. An atlas is read from its text (see FORMATS.md) or built in code.
//
// The caller supplies the images: once the whole text has been read it
// walks the pages (in text order), makes each page's image from its path
// (the directory followed by the page's name) and may set the page's size
// and renderer object; it lets go of those before the atlas goes.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skelkit {

class Atlas;

struct AtlasPage {
  Atlas* atlas = nullptr;  // the atlas the page belongs to
  std::string name;
  std::string path;  // where the image lies: the reader's directory and the name
  int width = 0, height = 0;
  void* rendererObject = nullptr;  // the caller's, e.g. its texture record
};

struct AtlasRegion {
  std::string name;
  AtlasPage* page = nullptr;
  // Place in the page in pixels; width and height are the stored image's own
  // size (a rotated image fills height x width of the page).
  int x = 0, y = 0, width = 0, height = 0;
  // Texture coordinates of the stored rectangle, (u, v) its top-left corner.
  float u = 0, v = 0, u2 = 0, v2 = 0;
  // Whitespace stripped when packing: the stored image's offset from the
  // original image's top-left corner, and the original size.
  int offsetX = 0, offsetY = 0, originalWidth = 0, originalHeight = 0;
  bool rotated = false;  // stored turned 90 degrees clockwise
};

class Atlas {
 public:
  Atlas() = default;
  Atlas(const Atlas&) = delete;
  Atlas& operator=(const Atlas&) = delete;

  AtlasPage* AddPage(std::string name, int width, int height, void* rendererObject = nullptr);
  // The region is placed on `page`, which must be one of this atlas's; its
  // texture coordinates are the caller's.
  AtlasRegion* AddRegion(const AtlasRegion& region);
  // Sets a region's texture coordinates from its place and its page's size.
  static void PlaceRegion(AtlasRegion* region);

  AtlasRegion* FindRegion(std::string_view name) const;
  AtlasPage* FindPage(std::string_view name) const;
  const std::vector<std::unique_ptr<AtlasPage>>& Pages() const { return pages_; }
  const std::vector<std::unique_ptr<AtlasRegion>>& Regions() const { return regions_; }

  void* rendererObject = nullptr;  // the caller's, given to ReadAtlas

 private:
  friend std::unique_ptr<Atlas> ReadAtlas(const char*, size_t, const std::string&, void*, std::string*);
  std::vector<std::unique_ptr<AtlasPage>> pages_;
  std::vector<std::unique_ptr<AtlasRegion>> regions_;
};

// Reads an atlas text of `length` bytes (no terminator needed). On failure
// returns null with `error` naming what failed.
std::unique_ptr<Atlas> ReadAtlas(const char* text, size_t length, const std::string& directory,
                                 void* rendererObject, std::string* error);

}  // namespace skelkit
