// Front end of the data-file writer used by the content build: writes a
// game data file from the content sources.
//
//   make_game_data --content <folder> --out <file>
//
// The content folder's strings.txt lists, one per line, the texts the game's
// string table starts with.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "shell/writer/data_writer.h"

int main(int argc, char** argv) {
  std::string content, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--content") == 0)
      content = argv[i + 1];
    else if (std::strcmp(argv[i], "--out") == 0)
      out = argv[i + 1];
  }
  if (content.empty() || out.empty()) {
    std::fprintf(stderr, "usage: make_game_data --content <folder> --out <file>\n");
    return 2;
  }

  datafile::DataWriter w;
  std::ifstream strings(content + "/strings.txt");
  for (std::string line; std::getline(strings, line);)
    if (!line.empty()) w.AddString(line);
  w.StringTable();
  std::vector<uint8_t> image = w.Finish();

  std::string tmp = out + ".tmp";
  std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  file.close();
  if (!file || std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "make_game_data: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
