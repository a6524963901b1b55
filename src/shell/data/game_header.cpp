// Reading the header chunk (GEN8).
#include "shell/data/game_header.h"

#include <cstring>

#include "shell/data/game_image.h"

namespace {

constexpr uint32_t kInfoFullscreen = 1u << 0;
constexpr uint32_t kInfoSteam = 1u << 12;
constexpr uint32_t kInfoExtension = 1u << 16;

struct Reader {
  std::span<const uint8_t> image;
  size_t base;
  std::string* error;

  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    Image_U32(image, base + at, &v);
    return v;
  }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  // A text field; 0 is none (fallback). False for an offset that leaves the image.
  bool Text(size_t at, std::string* out, const char* fallback) const {
    uint32_t offset = U32(at);
    if (offset == 0) {
      *out = fallback;
      return true;
    }
    const char* text = Image_Text(image, offset);
    if (!text) {
      *error = "a text of the header chunk lies outside the file";
      return false;
    }
    *out = text;
    return true;
  }
};

// The window fields exist from version 8; bit 0 (fullscreen) is forced off
// under -inawindow.
void ReadWindow(const Reader& r, bool inAWindow, GameHeader* h) {
  if (h->version < 8) return;
  h->windowWidth = r.I32(60);
  h->windowHeight = r.I32(64);
  h->infoFlags = r.U32(68);
  if (inAWindow) h->infoFlags &= ~kInfoFullscreen;
}

bool CheckSize(const GameHeader& h, size_t chunkSize, std::string* error) {
  if (chunkSize >= GEN8_RoomOrderOffset(h.version) + 4) return true;
  *error = "the header chunk is too short for its format version " + std::to_string(h.version);
  return false;
}

}  // namespace

GameHeader& Game_Header() {
  static GameHeader header;
  return header;
}

size_t GEN8_RoomOrderOffset(uint8_t version) {
  if (version < 8) return 44;
  if (version < 10) return 100;
  if (version == 10) return 104;
  if (version == 11) return 112;
  if (version == 12) return 120;
  if (version == 13) return 124;
  return 128;
}

// The major version shares offset 44 with the room order below version 8,
// so such headers count as major version 1.
bool GEN8_ReadHeader(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, bool inAWindow,
                     GameHeader* h, std::string* error) {
  Reader r{image, chunkOffset, error};
  if (chunkSize < 2 || !Image_Fits(image, chunkOffset, chunkSize)) {
    *error = "the header chunk is too short";
    return false;
  }
  h->chunkOffset = chunkOffset;
  h->debuggerDisabled = image[chunkOffset];
  h->version = image[chunkOffset + 1];
  if (!CheckSize(*h, chunkSize, error)) return false;
  if (!r.Text(8, &h->configName, "Default") || !r.Text(40, &h->gameName, "")) return false;
  h->gameId = r.I32(20);
  uint32_t info = h->version >= 8 ? r.U32(68) : 0;
  h->steam = (info & kInfoSteam) != 0;
  h->extensionFlag = (info & kInfoExtension) != 0;
  if (h->version >= 10 && !r.Text(100, &h->displayName, "")) return false;
  h->featureBits = ~uint64_t{0};
  if (h->version >= 12) std::memcpy(&h->featureBits, image.data() + chunkOffset + 112, 8);
  ReadWindow(r, inAWindow, h);
  h->majorVersion = h->version >= 8 ? r.I32(44) : 1;
  h->read = true;
  return true;
}

bool Room_LoadOrder(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, GameHeader* h,
                    std::string* error) {
  Reader r{image, chunkOffset, error};
  const size_t at = GEN8_RoomOrderOffset(h->version);
  if (chunkSize < at + 4) {
    *error = "the header chunk is too short for its format version " + std::to_string(h->version);
    return false;
  }
  uint32_t count = r.U32(at);
  if (count > (chunkSize - at - 4) / 4) {
    *error = "the header chunk's room order runs past the chunk";
    return false;
  }
  h->roomOrder.resize(count);
  for (uint32_t i = 0; i < count; ++i) h->roomOrder[i] = r.I32(at + 4 + 4 * size_t{i});
  return true;
}

bool GEN8_Load(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, bool inAWindow,
               GameHeader* h, std::string* error) {
  if (!GEN8_ReadHeader(image, chunkOffset, chunkSize, inAWindow, h, error)) return false;
  Reader r{image, chunkOffset, error};
  std::memcpy(h->identifier.data(), image.data() + chunkOffset + 24, 16);
  h->lastInstanceId = r.I32(12);
  h->lastTileId = r.I32(16);
  if (!Room_LoadOrder(image, chunkOffset, chunkSize, h, error)) return false;
  size_t at = GEN8_RoomOrderOffset(h->version) + 4 + 4 * h->roomOrder.size();
  h->hasGameSpeed = false;
  if (h->version >= 14 && h->NewFormatGame()) {
    if (chunkSize < at + 44) {
      *error = "the header chunk has no room for its game speed";
      return false;
    }
    std::memcpy(&h->gameSpeed, image.data() + chunkOffset + at + 40, 4);
    h->hasGameSpeed = true;
  }
  return true;
}
