#pragma once
// The game's asset tables, read from the text files of content/game/: the
// header, the objects with their families and events, the sprite, sound,
// font and shader slots, and the script files whose global scripts run at
// start-up. Each file holds one row a line; '#' starts a comment line.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gamedata {

struct ObjectRow {
  int32_t index = -1;
  std::string name;
  std::string parent;  // empty: none
  std::string sprite;  // empty: none
  std::string mask;    // empty: none
  bool visible = false, solid = false, persistent = false;
  bool model = false;               // its instances carry a model the director draws
  bool abstract = false;            // a family's root that no room places
  std::vector<std::string> events;  // as the compiled code names them: "Create_0", "Collision_obj_player"
  int line = 0;
};

// A picture source: "grey" (the stand-in), "clear" (transparent), or a PNG
// file under the pictures folder.
struct SpriteRow {
  int32_t index = -1;
  std::string name;
  int32_t frames = 1, width = 1, height = 1, originX = 0, originY = 0;
  std::string picture;
  int line = 0;
};

// A sound source: "silence" (the stand-in) or a WAV or Ogg file under the
// media folder.
struct SoundRow {
  int32_t index = -1;
  std::string name;
  std::string source;
  int line = 0;
};

// A font face file (under the font folder), its size in points and the
// character range it holds.
struct FontRow {
  int32_t index = -1;
  std::string name;
  std::string face;
  int32_t size = 12, first = 32, last = 127;
  bool bold = false;
  // Each glyph drawn with a dark edge round its strokes, so that a light
  // line stays readable over light ground.
  bool edged = false;
  int line = 0;
};

// A shader slot: its name and the stem of its GLSL pair under the content
// folder ("shaders/model_lit" is shaders/model_lit.vsh and .fsh), and the
// names defined for both stages when they are compiled (one pair can make
// several slots); a free slot has no name.
struct ShaderRow {
  int32_t index = -1;
  std::string name;
  std::string source;
  int line = 0;
  std::vector<std::string> defines;
};

struct GameTables {
  std::map<std::string, std::string> header;  // key=value lines
  std::vector<ObjectRow> objects;
  std::vector<SpriteRow> sprites;
  std::vector<SoundRow> sounds;
  std::vector<FontRow> fonts;
  std::vector<ShaderRow> shaders;
  std::vector<std::string> globalScripts;  // script files, in the order their global scripts run
  std::vector<std::string> scripts;        // functions that need a script asset of their own
  // Script files whose global script keeps static variables: each gets a
  // script asset of its own (after `scripts`) naming its global script.
  std::vector<std::string> staticGlobals;
};

// Reads header.txt, objects.txt, sprites.txt, sounds.txt, fonts.txt,
// shaders.txt and scripts.txt of the folder. False, with "<file>:<line>:
// <reason>", when a file is missing or a line does not parse.
bool Tables_Read(const std::string& folder, GameTables* out, std::string* error);

// The same for one file's text, for tests that break a single table.
bool Tables_ParseObjects(const std::string& text, std::vector<ObjectRow>* out, std::string* error);
bool Tables_ParseSprites(const std::string& text, std::vector<SpriteRow>* out, std::string* error);
bool Tables_ParseSounds(const std::string& text, std::vector<SoundRow>* out, std::string* error);
bool Tables_ParseFonts(const std::string& text, std::vector<FontRow>* out, std::string* error);
bool Tables_ParseShaders(const std::string& text, std::vector<ShaderRow>* out, std::string* error);
bool Tables_ParseScripts(const std::string& text, GameTables* out, std::string* error);
std::map<std::string, std::string> Tables_ParseHeader(const std::string& text);

}  // namespace gamedata
