#include "reference_image.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "gfx/images/image_decode.h"
#include "gfx/images/png_writer.h"

namespace gfxtest {
namespace {

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  std::vector<uint8_t> png;
  if (!PNG_EncodeRGBA(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, &png)) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return out.good();
}

std::vector<uint32_t> ReadReference(const std::string& path, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> pixels;
  if (bytes.empty()) return pixels;
  const uint8_t* p = ReadPNG(bytes.data(), static_cast<int>(bytes.size()), width, height, false);
  if (p != nullptr)
    pixels.assign(reinterpret_cast<const uint32_t*>(p),
                  reinterpret_cast<const uint32_t*>(p) + *width * *height);
  ReadPNG_FreeCache();
  return pixels;
}

}  // namespace

testing::AssertionResult MatchesReference(const std::string& name, const std::vector<uint32_t>& pixels,
                                          int width, int height) {
  const std::string reference = std::string(KK_REFERENCE_DIR) + "/" + name + ".png";
  const char* update = std::getenv("KK_UPDATE_REFERENCES");
  if (update != nullptr && update[0] == '1') {
    if (!WritePng(reference, pixels, width, height))
      return testing::AssertionFailure() << "cannot write " << reference;
    return testing::AssertionSuccess();
  }
  int w = 0, h = 0;
  const std::vector<uint32_t> expected = ReadReference(reference, &w, &h);
  int differing = 0;
  std::vector<uint32_t> diff(pixels.size(), 0xFF000000u);
  const bool sameSize = w == width && h == height && expected.size() == pixels.size();
  for (size_t i = 0; sameSize && i < pixels.size(); ++i) {
    if (pixels[i] == expected[i]) continue;
    diff[i] = 0xFFFFFFFFu;
    ++differing;
  }
  if (sameSize && differing == 0) return testing::AssertionSuccess();
  WritePng(name + ".actual.png", pixels, width, height);
  WritePng(name + ".diff.png", diff, width, height);
  if (!sameSize) {
    return testing::AssertionFailure()
           << reference << " is missing or " << w << " x " << h << "; wrote " << name << ".actual.png";
  }
  return testing::AssertionFailure() << differing << " pixels differ from " << reference << "; wrote " << name
                                     << ".actual.png and " << name << ".diff.png";
}

}  // namespace gfxtest
