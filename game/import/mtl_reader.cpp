// The material-library reader (see mtl_reader.h).
#include "game/import/mtl_reader.h"

#include "core/values/conversions.h"

namespace mtl {
namespace {

// The line's fields: split at blanks, except that after a texture keyword
// the rest of the line is one field, so image names may hold blanks.
std::vector<std::string> Fields(const std::string& s) {
  std::vector<std::string> fields(1);
  for (char c : s) {
    const bool texture = fields[0] == "map_Ka" || fields[0] == "map_Kd";
    if (c == ' ' && (fields.size() == 1 || !texture)) {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

bool Field(const std::vector<std::string>& fields, size_t i, double* out, std::string* error) {
  if (i >= fields.size()) {
    *error = "index out of bounds request " + std::to_string(i) + " maximum size is " +
             std::to_string(fields.size());
    return false;
  }
  if (String_ToNumber(fields[i].c_str(), out)) return true;
  *error = "unable to convert string \"" + fields[i] + "\" to float";
  return false;
}

std::array<double, 4>& Colour(Library* out, const std::string& material) {
  auto found = out->colourOf.find(material);
  if (found == out->colourOf.end())
    found = out->colourOf.emplace(material, std::array<double, 4>{0, 0, 0, 1}).first;
  return found->second;
}

}  // namespace

std::string_view FileName(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool ReadLine(std::string_view line, std::string* current, Library* out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string s;
  for (char c : line)
    if (c != '\t') s.push_back(c);
  std::string collapsed;
  for (size_t i = 0; i < s.size(); ++i) {
    collapsed.push_back(s[i]);
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') ++i;
  }
  const std::vector<std::string> f = Fields(collapsed);
  const std::string& key = f[0];
  if (key == "newmtl") {
    if (f.size() < 2) {
      out->error = "index out of bounds request 1 maximum size is 1";
      return false;
    }
    *current = f[1];
  } else if (key == "Ka") {
    double rgb[3];
    for (size_t i = 0; i < 3; ++i)
      if (!Field(f, i + 1, &rgb[i], &out->error)) return false;
    auto& c = Colour(out, *current);
    c[0] = rgb[0];
    c[1] = rgb[1];
    c[2] = rgb[2];
  } else if (key == "d") {
    double alpha;
    if (!Field(f, 1, &alpha, &out->error)) return false;
    Colour(out, *current)[3] = alpha;
  } else if (key == "map_Ka" || key == "map_Kd") {
    Texture t;
    t.material = *current;
    t.file = f.size() > 1 ? f[1] : std::string();
    std::string_view name = FileName(t.file);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    t.name = std::string(name);
    out->textureOf[t.material] = t.name;
    out->textures.push_back(std::move(t));
  }
  return true;
}

bool Read(std::string_view text, Library* out) {
  std::string current;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!ReadLine(line, &current, out)) return false;
  }
  return true;
}

}  // namespace mtl
