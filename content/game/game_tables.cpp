#include "content/game/game_tables.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace gamedata {
namespace {

// What a row may ask of the writer: a picture fits a texture page, a font
// is rasterised onto one.
constexpr int32_t kMaxPictureSide = 2048, kMaxFrames = 256, kMaxFontSize = 128, kMaxCharacter = 0xFFFF;

// The rows of a table: its non-comment lines split at blanks, each with its
// line number.
struct Line {
  int number;
  std::vector<std::string> words;
};

std::vector<Line> Lines(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::istringstream words(line);
    Line l{number, {}};
    for (std::string w; words >> w;) l.words.push_back(w);
    if (l.words.empty() || l.words[0][0] == '#') continue;
    lines.push_back(std::move(l));
  }
  return lines;
}

bool Int(const std::string& text, int32_t* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

std::string NameOrNone(const std::string& word) {
  return word == "-" ? std::string() : word;
}

bool Fail(std::string* error, int line, const std::string& reason) {
  *error = "line " + std::to_string(line) + ": " + reason;
  return false;
}

// Each line through `row`, which gets the words and says what is wrong.
template <class Row>
bool ParseRows(const std::string& text, size_t minWords, const char* shape, std::vector<Row>* out,
               std::string* error,
               const std::function<bool(const std::vector<std::string>&, Row*, std::string*)>& row) {
  for (const Line& l : Lines(text)) {
    if (l.words.size() < minWords) return Fail(error, l.number, std::string("expected ") + shape);
    Row r;
    r.line = l.number;
    std::string reason;
    if (!row(l.words, &r, &reason)) return Fail(error, l.number, reason);
    out->push_back(std::move(r));
  }
  return true;
}

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

bool Tables_ParseObjects(const std::string& text, std::vector<ObjectRow>* out, std::string* error) {
  return ParseRows<ObjectRow>(text, 6, "index name parent sprite mask flags events...", out, error,
                              [](const std::vector<std::string>& w, ObjectRow* o, std::string* reason) {
                                if (!Int(w[0], &o->index) || o->index < 0)
                                  return *reason = "bad object index " + w[0], false;
                                o->name = w[1];
                                o->parent = NameOrNone(w[2]);
                                o->sprite = NameOrNone(w[3]);
                                o->mask = NameOrNone(w[4]);
                                if (w[5] != "-") {
                                  std::istringstream flags(w[5]);
                                  for (std::string f; std::getline(flags, f, ',');) {
                                    if (f == "visible")
                                      o->visible = true;
                                    else if (f == "solid")
                                      o->solid = true;
                                    else if (f == "persistent")
                                      o->persistent = true;
                                    else if (f == "model")
                                      o->model = true;
                                    else if (f == "abstract")
                                      o->abstract = true;
                                    else
                                      return *reason = "object " + o->name + ": unknown flag " + f, false;
                                  }
                                }
                                o->events.assign(w.begin() + 6, w.end());
                                return true;
                              });
}

bool Tables_ParseSprites(const std::string& text, std::vector<SpriteRow>* out, std::string* error) {
  return ParseRows<SpriteRow>(
      text, 8, "index name frames width height origin_x origin_y picture", out, error,
      [](const std::vector<std::string>& w, SpriteRow* s, std::string* reason) {
        s->name = w[1];
        s->picture = w[7];
        if (!Int(w[0], &s->index) || s->index < 0) return *reason = "bad sprite index " + w[0], false;
        // Each frame goes on a texture page of its own size at most.
        if (!Int(w[2], &s->frames) || !Int(w[3], &s->width) || !Int(w[4], &s->height) ||
            !Int(w[5], &s->originX) || !Int(w[6], &s->originY) || s->frames < 1 || s->frames > kMaxFrames ||
            s->width < 1 || s->height < 1 || s->width > kMaxPictureSide || s->height > kMaxPictureSide)
          return *reason = "sprite " + w[0] + " " + s->name + ": bad frames, size or origin", false;
        return true;
      });
}

bool Tables_ParseSounds(const std::string& text, std::vector<SoundRow>* out, std::string* error) {
  return ParseRows<SoundRow>(text, 3, "index name source", out, error,
                             [](const std::vector<std::string>& w, SoundRow* s, std::string* reason) {
                               s->name = w[1];
                               s->source = w[2];
                               if (!Int(w[0], &s->index) || s->index < 0)
                                 return *reason = "bad sound index " + w[0], false;
                               return true;
                             });
}

bool Tables_ParseFonts(const std::string& text, std::vector<FontRow>* out, std::string* error) {
  return ParseRows<FontRow>(
      text, 6, "index name face size first last [bold] [edged]", out, error,
      [](const std::vector<std::string>& w, FontRow* f, std::string* reason) {
        f->name = w[1];
        f->face = w[2];
        for (size_t k = 6; k < w.size(); ++k) {
          if (w[k] == "bold")
            f->bold = true;
          else if (w[k] == "edged")
            f->edged = true;
          else
            return *reason = "font " + w[0] + " " + w[1] + ": unknown option " + w[k], false;
        }
        if (!Int(w[0], &f->index) || f->index < 0) return *reason = "bad font index " + w[0], false;
        if (!Int(w[3], &f->size) || !Int(w[4], &f->first) || !Int(w[5], &f->last) || f->size < 1 ||
            f->size > kMaxFontSize || f->first < 0 || f->last < f->first || f->last > kMaxCharacter)
          return *reason = "font " + w[0] + " " + f->name + ": bad size or range", false;
        return true;
      });
}

bool Tables_ParseShaders(const std::string& text, std::vector<ShaderRow>* out, std::string* error) {
  return ParseRows<ShaderRow>(
      text, 2, "index name [source [defines...]] (name - for a free slot)", out, error,
      [](const std::vector<std::string>& w, ShaderRow* s, std::string* reason) {
        if (!Int(w[0], &s->index) || s->index < 0) return *reason = "bad shader index " + w[0], false;
        s->name = NameOrNone(w[1]);
        if (s->name.empty()) return true;
        s->source = w.size() > 2 ? w[2] : "shaders/" + s->name;
        for (size_t k = 3; k < w.size(); ++k) {
          const bool identifier = !std::isdigit(static_cast<unsigned char>(w[k][0])) &&
                                  std::all_of(w[k].begin(), w[k].end(), [](char c) {
                                    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                                  });
          if (!identifier) return *reason = "bad shader define " + w[k], false;
          s->defines.push_back(w[k]);
        }
        return true;
      });
}

bool Tables_ParseScripts(const std::string& text, GameTables* out, std::string* error) {
  for (const Line& l : Lines(text)) {
    const bool keepsStatics = l.words.size() == 3 && l.words[0] == "global" && l.words[2] == "static";
    if (l.words.size() != 2 && !keepsStatics)
      return Fail(error, l.number, "expected \"global <script file> [static]\" or \"script <name>\"");
    if (l.words[0] == "global") {
      out->globalScripts.push_back(l.words[1]);
      if (keepsStatics) out->staticGlobals.push_back(l.words[1]);
    } else if (l.words[0] == "script") {
      out->scripts.push_back(l.words[1]);
    } else {
      return Fail(error, l.number, "unknown kind " + l.words[0]);
    }
  }
  return true;
}

std::map<std::string, std::string> Tables_ParseHeader(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

bool Tables_Read(const std::string& folder, GameTables* out, std::string* error) {
  std::string text;
  auto read = [&](const char* file, auto parse) {
    if (!ReadFile(folder + "/" + file, &text)) {
      *error = std::string(file) + ": cannot read";
      return false;
    }
    if (!parse()) {
      *error = std::string(file) + ": " + *error;
      return false;
    }
    return true;
  };
  return read("header.txt", [&] { return out->header = Tables_ParseHeader(text), true; }) &&
         read("objects.txt", [&] { return Tables_ParseObjects(text, &out->objects, error); }) &&
         read("sprites.txt", [&] { return Tables_ParseSprites(text, &out->sprites, error); }) &&
         read("sounds.txt", [&] { return Tables_ParseSounds(text, &out->sounds, error); }) &&
         read("fonts.txt", [&] { return Tables_ParseFonts(text, &out->fonts, error); }) &&
         read("shaders.txt", [&] { return Tables_ParseShaders(text, &out->shaders, error); }) &&
         read("scripts.txt", [&] { return Tables_ParseScripts(text, out, error); });
}

}  // namespace gamedata
