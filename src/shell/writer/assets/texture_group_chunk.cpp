#include "shell/writer/assets/texture_group_chunk.h"

#include <filesystem>
#include <fstream>

namespace datafile {

namespace {

void List(DataWriter& w, const std::vector<int32_t>& values) {
  w.U32(static_cast<uint32_t>(values.size()));
  for (int32_t v : values) w.I32(v);
}

}  // namespace

void WriteTGIN(DataWriter& w, std::span<const TextureGroupDef> groups) {
  w.BeginChunk("TGIN");
  w.U32(1);
  std::vector<DataWriter::Label> records;
  for (size_t i = 0; i < groups.size(); ++i) records.push_back(w.NewLabel());
  w.U32(static_cast<uint32_t>(groups.size()));
  for (DataWriter::Label l : records) w.OffsetOf(l);
  for (size_t i = 0; i < groups.size(); ++i) {
    const TextureGroupDef& g = groups[i];
    DataWriter::Label lists[4] = {w.NewLabel(), w.NewLabel(), w.NewLabel(), w.NewLabel()};
    w.Bind(records[i]);
    w.String(g.name);
    w.StringOrNone(g.directory);
    w.String(g.extension);
    w.U32(g.loadType);
    for (DataWriter::Label l : lists) w.OffsetOf(l);
    const std::vector<int32_t>* values[4] = {&g.textures, &g.sprites, &g.fonts, &g.tilesets};
    for (int k = 0; k < 4; ++k) {
      w.Bind(lists[k]);
      List(w, *values[k]);
    }
  }
  w.EndChunk();
}

bool PlaceGroupPagesOutside(std::vector<TextureDef>& textures, const TextureGroupDef& group,
                            const std::string& folder, std::string* error) {
  std::filesystem::path dir(folder);
  if (!group.directory.empty()) dir /= group.directory;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (size_t k = 0; k < group.textures.size(); ++k) {
    const int32_t page = group.textures[k];
    if (page < 0 || static_cast<size_t>(page) >= textures.size()) {
      *error = "group " + group.name + " lists page " + std::to_string(page) + ", which does not exist";
      return false;
    }
    TextureDef& t = textures[static_cast<size_t>(page)];
    const std::filesystem::path file = dir / (group.name + "_" + std::to_string(k) + group.extension);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(t.image.data()), static_cast<std::streamsize>(t.image.size()));
    if (!out) {
      *error = "cannot write " + file.string();
      return false;
    }
    t.image.clear();
    t.group_page = static_cast<int32_t>(k);
  }
  return true;
}

}  // namespace datafile
