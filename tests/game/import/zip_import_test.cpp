// Zipped OBJ models: unpacked into the save area's "Zip" folder, walked
// depth first, every model appended, the folder removed again.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/buffers/value_buffer.h"
#include "game/import/import_scripts.h"
#include "io/files/save_area.h"
#include "io/zip/zip_archive.h"
#include "mesh_env.h"

namespace {

class ZipImport : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    RunGlobalScripts();
    folder_ = std::filesystem::temp_directory_path() / ("kk_zip_import_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    saved_ = LoadSave_Roots();
    LoadSave_Roots().saveArea = LoadSave_Roots().gameDirectory = folder_.string() + "/";
  }
  void TearDown() override {
    LoadSave_Roots() = saved_;
    std::filesystem::remove_all(folder_);
    GameTest::TearDown();
  }
  // An archive of the named texts, written into the save area.
  void WriteZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    Buffer_Standard archive(0, buffer_grow, 1), scratch(0, buffer_grow, 1);
    int32_t error = -1;
    ZipArchive* a = ZipArchive_OpenBuffer(&archive, &scratch, &error);
    ASSERT_NE(a, nullptr);
    for (const auto& [entry, text] : entries)
      ZipArchive_Add(a, entry.c_str(),
                     ZipSource_FromMemory(a, text.data(), static_cast<int64_t>(text.size()), false));
    ASSERT_EQ(ZipArchive_Close(a), 0);
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data), archive.usedSize);
  }

  std::filesystem::path folder_;
  LoadSaveRoots saved_;
};

const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
const char* kTwoTriangles = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 3 2 1\n";

TEST_F(ZipImport, ModelsInFoldersLoadTogetherAndTheFolderGoes) {
  WriteZip("models.zip", {{"sub/a.obj", kTriangle}, {"sub/B.OBJ", kTwoTriangles}, {"notes.txt", "x"}});
  DebugLines lines;
  const RValue r = Run(tql_Script_mbuff_load_zip_ext, {RValue("models.zip")});
  ASSERT_TRUE(tql::IsArray(r)) << lines.text();
  const RValue& mbuff = tql::Element(r, 0);
  ASSERT_EQ(mbuff.array->length, 2);
  int32_t bytes = 0;
  for (int32_t i = 0; i < 2; ++i) bytes += Buffer_Get(static_cast<int32_t>(tql::ElementReal(mbuff, i)))->size;
  EXPECT_EQ(bytes, 9 * 44);
  EXPECT_EQ(tql::Element(r, 1).array->length, 0);
  EXPECT_TRUE(lines.Has("Script mbuff_load_zip_ext: Folder Zip contains 2 files.")) << lines.text();
  EXPECT_TRUE(lines.Has("Script mbuff_load_zip_ext: Folder Zip\\sub contains 2 files.")) << lines.text();
  EXPECT_TRUE(lines.Has("Script mbuff_load_zip_ext: Attempting to load file notes.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Zip"));
}

TEST_F(ZipImport, ArchivesThatDoNotUnpackGiveFalse) {
  std::ofstream(folder_ / "broken.zip") << "not an archive";
  for (const char* name : {"broken.zip", "absent.zip"}) {
    const RValue r = Run(tql_Script_mbuff_load_zip_ext, {RValue(name), RValue(true)});
    EXPECT_EQ(r.Kind(), VALUE_BOOL) << name;
    EXPECT_FALSE(tql::Truthy(r)) << name;
  }
  // Entries that would leave the working folder are not written anywhere.
  WriteZip("escape.zip", {{"../x.obj", kTriangle}, {"/y.obj", kTriangle}, {"ok.obj", kTriangle}});
  const RValue r = Run(tql_Script_mbuff_load_zip_ext, {RValue("escape.zip")});
  EXPECT_FALSE(std::filesystem::exists(folder_ / "x.obj"));
  EXPECT_FALSE(std::filesystem::exists("/y.obj"));
  if (tql::IsArray(r)) {
    EXPECT_EQ(tql::Element(r, 0).array->length, 1);
  }
}

}  // namespace
