#pragma once
// The tags chunk (TAGS): every tag text, then one record per tagged asset.
//
//   +0 version (1), +4 tag count T, +8 T text references, then asset count
//   A and A offsets of asset records. A record is the asset key
//   (type << 24 | index), a count n and n text references.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"

namespace datafile {

struct AssetTagsDef {
  int32_t type = 0;
  int32_t index = 0;
  std::vector<std::string> tags;
};

struct TagTables {
  int32_t version = 1;
  std::vector<std::string> tags;  // every text the records use, once
  std::vector<AssetTagsDef> assets;
};

void WriteTAGS(DataWriter& w, const TagTables& tables);

}  // namespace datafile
