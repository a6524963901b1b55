// Atlases built in code and read from their text.
#include "skelkit/atlas.h"

#include <cstdint>

namespace skelkit {

AtlasPage* Atlas::AddPage(std::string name, int width, int height, void* rendererObject) {
  auto page = std::make_unique<AtlasPage>();
  page->name = std::move(name);
  page->width = width;
  page->height = height;
  page->rendererObject = rendererObject;
  page->atlas = this;
  pages_.push_back(std::move(page));
  return pages_.back().get();
}

AtlasRegion* Atlas::AddRegion(const AtlasRegion& region) {
  regions_.push_back(std::make_unique<AtlasRegion>(region));
  return regions_.back().get();
}

void Atlas::PlaceRegion(AtlasRegion* r) {
  const float pw = r->page && r->page->width > 0 ? float(r->page->width) : 1.0f;
  const float ph = r->page && r->page->height > 0 ? float(r->page->height) : 1.0f;
  const int w = r->rotated ? r->height : r->width;
  const int h = r->rotated ? r->width : r->height;
  r->u = float(r->x) / pw;
  r->v = float(r->y) / ph;
  r->u2 = float(r->x + w) / pw;
  r->v2 = float(r->y + h) / ph;
}

AtlasRegion* Atlas::FindRegion(std::string_view name) const {
  for (const auto& r : regions_) {
    if (r->name == name) return r.get();
  }
  return nullptr;
}

AtlasPage* Atlas::FindPage(std::string_view name) const {
  for (const auto& p : pages_) {
    if (p->name == name) return p.get();
  }
  return nullptr;
}

namespace {

// One line of the text cut into words; a word in double quotes may hold
// blanks, with \" and \\ inside it.
bool SplitLine(std::string_view line, std::vector<std::string>* words, std::string* why) {
  words->clear();
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0'; };
  while (true) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) return true;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
        word += c;
      }
      if (!closed) return *why = "a quoted name has no closing quote", false;
    } else {
      while (i < line.size() && !blank(line[i])) word += line[i++];
    }
    words->push_back(std::move(word));
  }
}

// A whole number of the text within [low, high].
bool ReadInt(const std::string& word, int64_t low, int64_t high, int* out) {
  if (word.empty() || word.size() > 12) return false;
  size_t i = 0;
  bool negative = false;
  if (word[0] == '-') negative = true, i = 1;
  if (i >= word.size()) return false;
  int64_t value = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    value = value * 10 + (word[i] - '0');
  }
  if (negative) value = -value;
  if (value < low || value > high) return false;
  *out = int(value);
  return true;
}

constexpr int64_t kMaxSize = 1 << 20;  // pixels along one side of a page

bool ReadPage(const std::vector<std::string>& w, Atlas* atlas, std::string* why) {
  if (w.size() != 4) return *why = "a page line needs a name, a width and a height", false;
  int width = 0, height = 0;
  if (!ReadInt(w[2], 1, kMaxSize, &width) || !ReadInt(w[3], 1, kMaxSize, &height)) {
    return *why = "page \"" + w[1] + "\" has a size out of range", false;
  }
  if (atlas->FindPage(w[1])) return *why = "page \"" + w[1] + "\" is listed twice", false;
  atlas->AddPage(w[1], width, height);
  return true;
}

bool ReadRegion(const std::vector<std::string>& w, Atlas* atlas, std::string* why) {
  if (w.size() != 12) {
    return *why =
               "a region line needs a name, a page, x, y, width, height, rotated, two offsets and the "
               "original size",
           false;
  }
  const std::string& name = w[1];
  AtlasRegion r;
  r.name = name;
  r.page = atlas->FindPage(w[2]);
  if (!r.page) return *why = "region \"" + name + "\" names an unknown page \"" + w[2] + "\"", false;
  int rotated = 0;
  if (!ReadInt(w[3], 0, kMaxSize, &r.x) || !ReadInt(w[4], 0, kMaxSize, &r.y) ||
      !ReadInt(w[5], 1, kMaxSize, &r.width) || !ReadInt(w[6], 1, kMaxSize, &r.height) ||
      !ReadInt(w[7], 0, 1, &rotated) || !ReadInt(w[8], 0, kMaxSize, &r.offsetX) ||
      !ReadInt(w[9], 0, kMaxSize, &r.offsetY) || !ReadInt(w[10], 1, kMaxSize, &r.originalWidth) ||
      !ReadInt(w[11], 1, kMaxSize, &r.originalHeight)) {
    return *why = "region \"" + name + "\" has a number that is not a whole number in range", false;
  }
  r.rotated = rotated != 0;
  const int placedW = r.rotated ? r.height : r.width;
  const int placedH = r.rotated ? r.width : r.height;
  if (r.x + placedW > r.page->width || r.y + placedH > r.page->height) {
    return *why = "region \"" + name + "\" lies outside page \"" + r.page->name + "\"", false;
  }
  if (r.offsetX + r.width > r.originalWidth || r.offsetY + r.height > r.originalHeight) {
    return *why = "region \"" + name + "\" is larger than its original size", false;
  }
  if (atlas->FindRegion(name)) return *why = "region \"" + name + "\" is listed twice", false;
  Atlas::PlaceRegion(&r);
  atlas->AddRegion(r);
  return true;
}

}  // namespace

std::unique_ptr<Atlas> ReadAtlas(const char* text, size_t length, const std::string& directory,
                                 void* rendererObject, std::string* error) {
  auto atlas = std::make_unique<Atlas>();
  std::string_view all(text ? text : "", text ? length : 0);
  std::vector<std::string> words;
  bool header = false;
  int lineNumber = 0;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    std::string why;
    if (!SplitLine(line, &words, &why)) {
    } else if (words.empty() || (!words[0].empty() && words[0][0] == '#')) {
      continue;
    } else if (!header) {
      if (words.size() == 2 && words[0] == "skelkit-atlas" && words[1] == "1") {
        header = true;
        continue;
      }
      why = "the text does not start with \"skelkit-atlas 1\"";
    } else if (words[0] == "page") {
      if (ReadPage(words, atlas.get(), &why)) continue;
    } else if (words[0] == "region") {
      if (ReadRegion(words, atlas.get(), &why)) continue;
    } else {
      why = "unknown entry \"" + words[0] + "\"";
    }
    if (error) *error = "atlas line " + std::to_string(lineNumber) + ": " + why;
    return nullptr;
  }
  if (!header) {
    if (error) *error = "atlas: the text does not start with \"skelkit-atlas 1\"";
    return nullptr;
  }
  atlas->rendererObject = rendererObject;
  for (auto& page : atlas->pages_) page->path = directory + page->name;
  return atlas;
}

}  // namespace skelkit
