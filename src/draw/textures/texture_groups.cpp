#include "draw/textures/texture_groups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/errors/console.h"
#include "draw/textures/texture_load_manager.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"

namespace {

struct Groups {
  std::vector<TextureGroup> list;
  bool remapped = false;
};

Groups& G() {
  static Groups* groups = new Groups;
  return *groups;
}

constexpr char kEngineGroupPrefix[] = "__KK__";

struct Reader {
  const uint8_t* image;
  size_t size;
  size_t chunkStart, chunkEnd;
  bool U32(size_t at, uint32_t* out) const {
    if (at < chunkStart || at > chunkEnd || chunkEnd - at < 4) return false;
    std::memcpy(out, image + at, 4);
    return true;
  }
  // A text anywhere in the image; false for one that runs off its end.
  bool Text(uint32_t offset, const char** out) const {
    *out = nullptr;
    if (offset == 0) return true;
    if (offset >= size || std::memchr(image + offset, 0, size - offset) == nullptr) return false;
    *out = reinterpret_cast<const char*>(image + offset);
    return true;
  }
  bool List(uint32_t offset, std::vector<int32_t>* out) const {
    uint32_t n = 0;
    if (!U32(offset, &n) || n > (chunkEnd - offset - 4) / 4) return false;
    out->resize(n);
    if (n > 0) std::memcpy(out->data(), image + offset + 4, size_t{n} * 4);
    return true;
  }
};

bool Refuse(std::string* error, const char* why) {
  if (error) *error = why;
  G().list.clear();
  return false;
}

bool StartsWithEngine(const char* name) {
  return name != nullptr && std::strncmp(name, kEngineGroupPrefix, sizeof(kEngineGroupPrefix) - 1) == 0;
}

// The data-file page count and each page's texture id.
std::vector<int32_t> DataFilePages() {
  std::vector<int32_t> pages;
  for (int id = 0; id < GR_Texture_Count(); ++id) {
    const TextureEntry* e = GR_Texture_Lookup(id);
    if (e == nullptr || e->dataFilePage < 0) continue;
    const size_t page = static_cast<size_t>(e->dataFilePage);
    if (pages.size() <= page) pages.resize(page + 1, -1);
    pages[page] = id;
  }
  return pages;
}

bool HasOwnRecord(const TextureEntry* e) {
  return e != nullptr && e->texture != nullptr && !e->borrowed;
}

}  // namespace

bool TGIN_Load(const uint8_t* image, size_t imageSize, size_t chunk, size_t size, std::string* error) {
  G().list.clear();
  G().remapped = false;
  if (chunk > imageSize || size > imageSize - chunk) return Refuse(error, "the chunk runs past the file");
  const Reader r{image, imageSize, chunk, chunk + size};
  uint32_t version = 0, count = 0;
  if (!r.U32(chunk, &version) || !r.U32(chunk + 4, &count)) return Refuse(error, "the chunk is too short");
  if (version > 1) return Refuse(error, "texture groups of a newer version");
  if (count > (size - 8) / 4) return Refuse(error, "the group list runs past the chunk");
  std::vector<TextureGroup> list(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    r.U32(chunk + 8 + 4 * size_t{i}, &at);
    uint32_t field[8];
    for (int f = 0; f < 8; ++f) {
      if (!r.U32(size_t{at} + 4 * size_t(f), &field[f]))
        return Refuse(error, "a group record runs past the chunk");
    }
    TextureGroup& g = list[i];
    if (!r.Text(field[0], &g.name) || !r.Text(field[1], &g.directory) || !r.Text(field[2], &g.extension))
      return Refuse(error, "a group's text lies outside the file");
    g.loadType = field[3];
    g.loaded = g.loadType == kGroupInDataFile ? 1 : 0;
    if (!r.List(field[4], &g.textures) || !r.List(field[5], &g.sprites) || !r.List(field[6], &g.fonts) ||
        !r.List(field[7], &g.tilesets))
      return Refuse(error, "a group's list runs past the chunk");
  }
  G().list = std::move(list);
  // Pages read before the groups: map them now.
  if (GR_Texture_Count() > 0) {
    TextureGroup_RemapTextureIds();
    TextureGroup_AssignTextures();
  }
  return true;
}

void TextureGroup_RemapTextureIds() {
  if (G().remapped) return;
  const std::vector<int32_t> pages = DataFilePages();
  if (pages.empty()) return;
  for (TextureGroup& g : G().list) {
    for (int32_t& t : g.textures) {
      if (t >= 0 && static_cast<size_t>(t) < pages.size()) t = pages[static_cast<size_t>(t)];
    }
  }
  G().remapped = true;
}

void TextureGroup_AssignTextures() {
  const int32_t n = TextureGroup_Count();
  if (n == 0) return;
  // The groups' lists decide membership: a page no group lists has none.
  for (int id = 0; id < GR_Texture_Count(); ++id) {
    TextureEntry* e = GR_Texture_Lookup(id);
    if (e != nullptr && e->dataFilePage >= 0) e->groupIndex = -1;
  }
  for (int32_t gi = 0; gi < n; ++gi) {
    const TextureGroup& g = G().list[static_cast<size_t>(gi)];
    for (size_t p = 0; p < g.textures.size(); ++p) {
      TextureEntry* e = GR_Texture_Lookup(g.textures[p]);
      if (e == nullptr) continue;
      e->groupIndex = gi;
      e->groupPage = static_cast<int32_t>(p);
      if (StartsWithEngine(g.name)) e->engineGroup = 1;
    }
  }
  // The texture records' debug lines name the first group listing an id.
  std::vector<const char*> names;
  for (const TextureGroup& g : G().list) {
    for (int32_t id : g.textures) {
      if (id < 0) continue;
      if (names.size() <= static_cast<size_t>(id)) names.resize(static_cast<size_t>(id) + 1, nullptr);
      if (names[static_cast<size_t>(id)] == nullptr) names[static_cast<size_t>(id)] = g.name ? g.name : "";
    }
  }
  GR_D3D_SetTextureGroupNames(std::move(names));
}

void TextureGroup_Reset() {
  G().list.clear();
  G().remapped = false;
  GR_D3D_SetTextureGroupNames({});
}

int32_t TextureGroup_Count() {
  return static_cast<int32_t>(G().list.size());
}

TextureGroup* TextureGroup_Get(int32_t index) {
  if (index < 0 || index >= TextureGroup_Count()) return nullptr;
  return &G().list[static_cast<size_t>(index)];
}

TextureGroup* TextureGroup_Find(const char* name, int32_t* index) {
  if (name == nullptr) return nullptr;
  for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
    TextureGroup& g = G().list[static_cast<size_t>(i)];
    if (g.name != nullptr && std::strcmp(g.name, name) == 0) {
      if (index) *index = i;
      return &g;
    }
  }
  return nullptr;
}

TextureGroup* TextureGroup_FindByTexture(int32_t textureId) {
  for (TextureGroup& g : G().list) {
    if (std::find(g.textures.begin(), g.textures.end(), textureId) != g.textures.end()) return &g;
  }
  return nullptr;
}

void TextureGroup_MarkUnloaded(int32_t index) {
  if (TextureGroup* g = TextureGroup_Get(index)) g->loaded = 0;
}

void TextureGroup_UpdateStatus(int32_t index) {
  TextureGroup* g = TextureGroup_Get(index);
  if (g == nullptr) return;
  g->loaded = g->fetched = 1;
  g->failed = 0;
  for (int32_t id : g->textures) {
    const TextureEntry* e = GR_Texture_Lookup(id);
    if (e != nullptr && e->loadFailed != 0) g->failed = 1;
    if (!HasOwnRecord(e)) {
      g->loaded = g->fetched = 0;
      return;
    }
    if (!(e->texture->flags & kTexUnpacked)) g->fetched = 0;
  }
}

void TextureGroup_RefreshStatus(int32_t index) {
  const TextureGroup* g = TextureGroup_Get(index);
  if (g != nullptr && !g->textures.empty()) TextureGroup_UpdateStatus(index);
}

int32_t TextureGroup_GetStatus(int32_t index) {
  TextureGroup* g = TextureGroup_Get(index);
  if (g == nullptr) return -1;
  TextureGroup_RefreshStatus(index);
  if (g->fetched) return 3;
  if (g_pTextureLoadManager == nullptr) return -1;
  const bool requested = g_pTextureLoadManager->HasGroupRequest(index);
  if (requested) return g->loaded ? 2 : 1;
  return g->loaded ? 2 : 0;
}

std::string TextureGroup_PageFileName(int32_t textureId) {
  const TextureEntry* e = GR_Texture_Lookup(textureId);
  if (e == nullptr) return "";
  char name[260];
  const TextureGroup* g = TextureGroup_Get(e->groupIndex);
  if (g == nullptr) {
    std::snprintf(name, sizeof(name), "texture_%d.kktex", e->dataFilePage);
  } else {
    const char* groupName = g->name ? g->name : "";
    const char* extension = g->extension ? g->extension : "";
    if (g->directory != nullptr && g->directory[0] != '\0')
      std::snprintf(name, sizeof(name), "%s/%s_%d%s", g->directory, groupName, e->groupPage, extension);
    else
      std::snprintf(name, sizeof(name), "%s_%d%s", groupName, e->groupPage, extension);
  }
  return name;
}

std::vector<std::pair<std::string, std::string>> TextureGroup_DebugRows() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
    const TextureGroup& g = G().list[static_cast<size_t>(i)];
    if (StartsWithEngine(g.name)) continue;
    TextureGroup_RefreshStatus(i);
    const char* status;
    if (g.fetched) {
      status = "Fetched";
    } else if (g_pTextureLoadManager == nullptr) {
      status = "Unknown";
    } else {
      const bool requested = g_pTextureLoadManager->HasGroupRequest(i);
      status = requested ? (g.loaded ? "Loaded" : "Loading") : (g.loaded ? "Loaded" : "Unloaded");
    }
    rows.emplace_back(g.name ? g.name : "", status);
  }
  return rows;
}
