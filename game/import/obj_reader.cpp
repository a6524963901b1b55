// The OBJ text reader (see obj_reader.h).
#include "game/import/obj_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/values/conversions.h"

namespace obj {
namespace {

constexpr int32_t kVertexBytes = 44;
constexpr double kEpsilon = 0.00001;  // the runtime's comparison tolerance

// `real` of a field: the number at its start. The common plain forms go
// through from_chars; anything else (blanks, "+", hex, binary, "inf") takes
// the runtime's own conversion so that both agree.
bool Number(std::string_view field, double* out, std::string* error) {
  if (!field.empty()) {
    const char c = field[0];
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), *out);
      const bool prefixed =
          ptr != field.data() + field.size() && (*ptr == 'x' || *ptr == 'X' || *ptr == 'b' || *ptr == 'B');
      if (ec == std::errc() && !prefixed) return true;
    }
  }
  const std::string text(field);
  if (String_ToNumber(text.c_str(), out)) return true;
  *error = "unable to convert string \"" + text + "\" to float";
  return false;
}

// The text after the keyword: everything behind the first blank, or the
// whole line when it has none.
std::string_view AfterKeyword(std::string_view line) {
  const size_t blank = line.find(' ');
  return blank == std::string_view::npos ? line : line.substr(blank + 1);
}

// Index less one, a negative one counting by its magnitude.
double Index(double v) {
  if (v < -kEpsilon) v = -v;
  return v - 1;
}

size_t CountOverlapping(std::string_view s, std::string_view piece) {
  size_t n = 0;
  for (size_t at = s.find(piece); at != std::string_view::npos; at = s.find(piece, at + 1)) ++n;
  return n;
}

// One corner field: position/texture/normal in any of the four forms; a
// field of no known form gives [0, 0, 0].
bool ReadCorner(std::string_view field, Corner* out, std::string* error) {
  double v = 1, t = 1, n = 1;
  const size_t slashes = CountOverlapping(field, "/");
  const size_t doubled = CountOverlapping(field, "//");
  const size_t first = field.find('/');
  if (slashes == 2 && doubled == 0) {
    std::string_view rest = field.substr(first + 1);
    const size_t second = rest.find('/');
    if (!Number(field.substr(0, first), &v, error) || !Number(rest.substr(0, second), &t, error) ||
        !Number(rest.substr(second + 1), &n, error))
      return false;
  } else if (slashes == 1) {
    if (!Number(field.substr(0, first), &v, error) || !Number(field.substr(first + 1), &t, error))
      return false;
  } else if (slashes == 0) {
    if (!Number(field, &v, error)) return false;
  } else if (doubled == 1) {
    // "a//b" reads as "a/b" with b the normal.
    if (!Number(field.substr(0, first), &v, error) || !Number(field.substr(first + 2), &n, error))
      return false;
  }
  *out = {Index(v), Index(n), Index(t)};
  return true;
}

void WriteF32(uint8_t* at, double value) {
  const auto f = static_cast<float>(value);
  std::memcpy(at, &f, 4);
}
void WriteU32(uint8_t* at, uint32_t value) {
  std::memcpy(at, &value, 4);
}

// The list entry at a real index, as a list lookup truncates it; null
// outside the list.
template <typename T>
const T* Entry(const std::vector<T>& list, double index) {
  // Truncated first: -0.5 names entry 0, which an empty list does not have.
  const double at = std::trunc(index);
  if (!(at >= 0) || at >= static_cast<double>(list.size())) return nullptr;
  return &list[static_cast<size_t>(at)];
}

struct Numbers {
  std::array<double, 3> v{};
  size_t count = 0;
};

// The library name of a material-library line: the file name alone, every
// extension cut, ".mtl" appended.
std::string LibraryName(std::string_view line) {
  std::string_view name = AfterKeyword(line);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.remove_suffix(1);
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name) + ".mtl";
}

// The line with each pair of blanks made one, left to right, no overlap.
std::string_view Collapse(std::string_view line, std::string* scratch) {
  if (line.find("  ") == std::string_view::npos) return line;
  scratch->clear();
  for (size_t i = 0; i < line.size(); ++i) {
    scratch->push_back(line[i]);
    if (line[i] == ' ' && i + 1 < line.size() && line[i + 1] == ' ') ++i;
  }
  return *scratch;
}

}  // namespace

bool ReadNumbers(std::string_view line, std::vector<double>* out, std::string* error) {
  out->clear();
  std::string_view rest = AfterKeyword(line);
  while (true) {
    const size_t blank = rest.find(' ');
    double d = 0;
    if (!Number(rest.substr(0, blank == std::string_view::npos ? rest.size() : blank + 1), &d, error))
      return false;
    out->push_back(d);
    if (blank == std::string_view::npos) return true;
    rest.remove_prefix(blank + 1);
  }
}

bool ReadFace(std::string_view line, std::vector<Corner>* out, std::string* error) {
  std::string_view rest = AfterKeyword(line);
  if (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  std::vector<std::string_view> fields;
  while (true) {
    const size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) break;
    fields.push_back(rest.substr(0, blank + 1));
    rest.remove_prefix(blank + 1);
  }
  fields.push_back(rest);
  const size_t corners = fields.size();
  if (corners < 3) return true;
  const size_t before = out->size();
  for (size_t i = corners - 3 + 1; i-- > 0;) {
    for (const size_t j : {i + 2, i + 1, size_t{0}}) {
      Corner c;
      if (!ReadCorner(fields[j], &c, error)) {
        out->resize(before);
        return false;
      }
      out->push_back(c);
    }
  }
  return true;
}

bool Read(std::string_view text, Model* out) {
  out->parts.clear();
  out->materials.clear();
  out->library.clear();
  out->error.clear();
  std::vector<Numbers> lists[3];  // positions, normals, texture coordinates
  std::vector<std::vector<Corner>> faces(1);
  std::string current = "Default";
  std::vector<double> numbers;
  std::string scratch;

  auto partOf = [&](const std::string& name) -> int32_t {
    for (size_t i = 0; i < out->materials.size(); ++i)
      if (out->materials[i] == name) return static_cast<int32_t>(i);
    return -1;
  };

  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t length = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = Collapse(text.substr(0, length), &scratch);
    text.remove_prefix(length);
    if (line.size() < 2) continue;
    const char a = line[0], b = line[1];
    int list = -1;
    if (a == 'v' && b == ' ') list = 0;
    if (a == 'v' && b == 'n') list = 1;
    if (a == 'v' && b == 't') list = 2;
    if (list >= 0) {
      if (!ReadNumbers(line, &numbers, &out->error)) return false;
      Numbers entry;
      entry.count = numbers.size();
      for (size_t i = 0; i < 3 && i < numbers.size(); ++i) entry.v[i] = numbers[i];
      lists[list].push_back(entry);
    } else if (a == 'f' && b == ' ') {
      const int32_t k = partOf(current);
      if (!ReadFace(line, &faces[k < 0 ? 0 : static_cast<size_t>(k)], &out->error)) return false;
    } else if (a == 'u' && b == 's') {
      std::string_view name = AfterKeyword(line);
      if (!name.empty() && name.back() == '\n') name.remove_suffix(1);
      if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
      current = std::string(name);
      if (partOf(current) < 0) {
        out->materials.push_back(current);
        // The first material keeps the faces read before any material use.
        if (out->materials.size() > 1) faces.emplace_back();
      }
    } else if (a == 'm' && b == 't') {
      out->library = LibraryName(line);
    }
  }

  // A short line stands where the lookup would find too few numbers.
  static const Numbers kDefaults[3] = {{{0, 0, 0}, 3}, {{0, 0, 1}, 3}, {{0.5, 0.5, 0}, 2}};
  out->parts.resize(faces.size());
  for (size_t m = 0; m < faces.size(); ++m) {
    std::vector<uint8_t>& bytes = out->parts[m];
    bytes.assign(faces[m].size() * kVertexBytes, 0);
    uint8_t* at = bytes.data();
    for (const Corner& c : faces[m]) {
      const Numbers* e[3];
      for (int l = 0; l < 3; ++l) {
        e[l] = Entry(lists[l], c[static_cast<size_t>(l)]);
        if (!e[l]) e[l] = &kDefaults[l];
        const size_t needed = l == 2 ? 2 : 3;
        if (e[l]->count < needed) {
          out->error = "index out of bounds request " + std::to_string(e[l]->count) + " maximum size is " +
                       std::to_string(e[l]->count);
          out->parts.clear();
          return false;
        }
      }
      const auto& p = e[0]->v;
      const auto& n = e[1]->v;
      const auto& t = e[2]->v;
      WriteF32(at + 0, p[0]);
      WriteF32(at + 4, p[2]);
      WriteF32(at + 8, p[1]);
      WriteF32(at + 12, n[0]);
      WriteF32(at + 16, n[2]);
      WriteF32(at + 20, n[1]);
      WriteF32(at + 24, t[0]);
      WriteF32(at + 28, 1 - t[1]);
      WriteU32(at + 32, 16777215u);
      WriteU32(at + 36, 0);
      WriteU32(at + 40, 1);
      at += kVertexBytes;
    }
  }
  return true;
}

}  // namespace obj
