#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ds/collections/ds_builtins.h"
#include "ds/formats/csv.h"
#include "ds/formats/json.h"
#include "ds_env.h"
#include "io/files/save_area.h"

void DsTest_RegisterBuiltins() {
  static const bool registered =
      (Function_Data_Structures_Init(), Json_RegisterBuiltins(), Csv_RegisterBuiltins(), true);
  (void)registered;
}

TempSaveArea::TempSaveArea() {
  char pattern[] = "/tmp/kk_ds_XXXXXX";
  top_ = mkdtemp(pattern) ? pattern : "";
  EXPECT_FALSE(top_.empty());
  std::filesystem::create_directories(top_ + "/game");
  std::filesystem::create_directories(top_ + "/save");
  LoadSaveRoots& roots = LoadSave_Roots();
  roots = LoadSaveRoots();
  roots.gameDirectory = top_ + "/game/";
  roots.workingDirectory = roots.gameDirectory;
  roots.saveArea = top_ + "/save/";
}

TempSaveArea::~TempSaveArea() {
  LoadSave_Roots() = LoadSaveRoots();
  if (!top_.empty()) std::filesystem::remove_all(top_);
}

std::string TempSaveArea::Read(const char* name) const {
  std::ifstream in(top_ + "/save/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void TempSaveArea::Write(const char* name, const std::string& bytes) const {
  std::ofstream(top_ + "/save/" + name, std::ios::binary) << bytes;
}
