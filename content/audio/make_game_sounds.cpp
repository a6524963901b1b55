// Writes the game's synthesised sounds as WAV files, one for each row of
// the sound table that names an Ogg file (the build encodes each with
// encode_ogg), after checking the table against the sounds' roles.
//
//   make_game_sounds --table <sounds.txt> --out <folder>
//
// <folder>/<stem>.wav for a row whose source is "<dir>/<stem>.ogg". A row
// whose source and role disagree, or a sound outside its role's length,
// ends the run with status 1 naming the sound.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "content/audio/game_sounds.h"
#include "content/game/game_tables.h"
#include "game/common/game_assets.h"
#include "shell/writer/assets/sound_chunks.h"

namespace {

int Refuse(const std::string& what) {
  std::fprintf(stderr, "make_game_sounds: %s\n", what.c_str());
  return 1;
}

std::string Stem(const std::string& source) {
  const size_t slash = source.rfind('/'), dot = source.rfind('.');
  const size_t from = slash == std::string::npos ? 0 : slash + 1;
  return source.substr(from, dot == std::string::npos || dot < from ? std::string::npos : dot - from);
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string table, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--table") == 0)
      table = argv[i + 1];
    else if (std::strcmp(argv[i], "--out") == 0)
      out = argv[i + 1];
  }
  if (table.empty() || out.empty()) {
    std::fprintf(stderr, "usage: make_game_sounds --table <sounds.txt> --out <folder>\n");
    return 2;
  }
  std::ifstream in(table, std::ios::binary);
  if (!in) return Refuse("cannot read " + table);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<gamedata::SoundRow> rows;
  std::string error;
  if (!gamedata::Tables_ParseSounds(text, &rows, &error)) return Refuse(table + ": " + error);
  for (const gamedata::SoundRow& row : rows) {
    const std::string who = "sound " + std::to_string(row.index) + " " + row.name;
    if (row.index >= game_assets::kSoundCount) return Refuse(who + ": beyond the game's sounds");
    const gamesounds::Role role = gamesounds::Sound_Role(row.index);
    const bool silent = role == gamesounds::Role::kSilence;
    if (silent != (row.source == "silence"))
      return Refuse(who + ": its source " + row.source + " does not suit a " + gamesounds::Role_Name(role));
    if (silent) continue;
    if (!EndsWith(row.source, ".ogg")) return Refuse(who + ": " + row.source + " is no Ogg file");
    const std::vector<int16_t> samples = gamesounds::Sound_Make(row.index);
    const std::string why = gamesounds::Sound_Check(row.index, samples, gamesounds::kRate);
    if (!why.empty()) return Refuse(who + ": " + why);
    const std::vector<uint8_t> wav = datafile::MakeWav(gamesounds::kRate, 1, samples);
    const std::string path = out + "/" + Stem(row.source) + ".wav";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    if (!file) return Refuse("cannot write " + path);
  }
  return 0;
}
