// The generated static models: every file the start-up loads is there by
// its exact name, passes the build-time check and comes out the same on
// every build; the check names the line of a text that breaks a rule. (The
// game's own reader takes them in the game tests.)
#include "content/models/prop_models.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "game/common/game_assets.h"

namespace {

using props::kPropModels;
using props::PropModel;

std::vector<const PropModel*> AllModels() {
  std::vector<const PropModel*> all;
  for (int k = 0; k < props::kPropModelCount; ++k) all.push_back(&kPropModels[k]);
  all.push_back(&props::kTopLevelModel);
  return all;
}

TEST(PropModels, EveryNameTheStartUpLoadsIsGeneratedExceptTheHouses) {
  std::set<std::string> generated;
  for (const PropModel* m : AllModels()) EXPECT_TRUE(generated.insert(m->file).second) << m->file;
  std::set<std::string> wanted(std::begin(game_assets::kObjModelFiles),
                               std::end(game_assets::kObjModelFiles));
  wanted.erase("house.obj");  // made from the floor plans
  wanted.erase("mod_map_manor2.obj");
  wanted.insert(game_assets::kGenericModelFile);
  EXPECT_EQ(generated, wanted);
  EXPECT_EQ(props::kTopLevelModel.file, std::string(game_assets::kGenericModelFile));
}

TEST(PropModels, EachPassesTheBuildTimeCheckAndComesOutTheSameTwice) {
  for (const PropModel* m : AllModels()) {
    SCOPED_TRACE(m->file);
    const std::string text = props::Props_Text(*m);
    std::string error;
    EXPECT_TRUE(props::Props_Check(*m, m->build(), text, &error)) << error;
    EXPECT_EQ(props::Props_Text(*m), text) << "not the same bytes twice";
  }
}

TEST(PropModels, TheSkyStaysInsideTheFogAtTheDirectorsScale) {
  const props::Bounds b = props::Model_Sky().Extent();
  const double corner = std::hypot(b.max.x, b.max.y, b.max.z) * 300;
  EXPECT_LT(corner, 200);        // the fog's end
  EXPECT_GT(b.min.x * -300, 1);  // beyond the near plane
}

// matrix_build's turn about the room's up axis, as the director places a
// model: a point (x, y) of the room at `degrees`.
std::pair<double, double> Turned(double x, double y, double degrees) {
  const double a = degrees * 3.14159265358979323846 / 180;
  return {x * std::cos(a) + y * std::sin(a), -x * std::sin(a) + y * std::cos(a)};
}

TEST(PropModels, ADoorClosesItsDoorwayAtEachFrameAngleAndOpensItAtPlusNinety) {
  // The frame stands at the doorway's centre and builds its door 10 to the
  // side; the leaf runs from the hinge at the door's origin.
  const props::Bounds leaf = props::Model_Door().Extent();
  for (double angle : {0.0, 90.0, 180.0, 270.0}) {
    SCOPED_TRACE(angle);
    const double rad = angle * 3.14159265358979323846 / 180;
    const double hingeX = 10 * std::round(std::sin(rad)), hingeY = 10 * std::round(std::cos(rad));
    // The doorway runs across the passage: along y at 0 and 180, along x
    // at 90 and 270, 10 each side of the frame.
    const bool alongY = std::fmod(angle, 180) == 0;
    for (double open : {0.0, 90.0}) {
      double lo = 1e9, hi = -1e9, across = 0;
      for (double z : {leaf.min.z, leaf.max.z}) {
        const auto [x, y] = Turned(0, z, angle + open);
        const double along = alongY ? hingeY + y : hingeX + x;
        lo = std::min(lo, along), hi = std::max(hi, along);
        across = std::max(across, std::abs(alongY ? hingeX + x : hingeY + y));
      }
      if (open == 0) {
        EXPECT_NEAR(lo, -10, 0.5);
        EXPECT_NEAR(hi, 10, 0.5);
        EXPECT_LT(across, 0.01);
      } else {
        // Swung clear: the leaf lies along the passage, off the doorway.
        EXPECT_GT(across, 19);
        EXPECT_NEAR(std::abs(lo - hi), 0, 0.01);
      }
    }
  }
}

TEST(PropModels, TheFencedLockerDoorShutsItsFrontAndStandsAsideAtMinusNinety) {
  const props::Bounds cage = props::Model_FencedLocker().Extent(),
                      door = props::Model_FencedLockerDoor().Extent();
  EXPECT_NEAR(door.max.z, cage.max.z, 1);  // at the front
  EXPECT_GE(door.min.x, cage.min.x);
  EXPECT_LE(door.max.x, cage.max.x);
  for (double x : {door.min.x, door.max.x}) {
    const auto [rx, ry] = Turned(x, door.max.z, -90);
    EXPECT_LT(rx, 0);  // to the side, inside the cage's width
    EXPECT_GE(rx, cage.min.x - 0.01);
    EXPECT_LE(std::abs(ry), 6);
  }
}

TEST(PropModels, TheBuildTimeCheckNamesTheLineOfEachBrokenRule) {
  const std::string door = props::Props_Text(kPropModels[8]);
  struct Case {
    const char* what;
    const char* prefix;
    std::string (*edit)(std::string);
    const char* reason;
  } cases[] = {
      {"a double space", "v ", [](std::string l) { return l.insert(1, 1, ' '); }, "one space apart"},
      {"a two-part corner", "f ", [](std::string l) { return l.erase(l.rfind('/')); },
       "is not position/texture/normal"},
      {"a tab", "vn ",
       [](std::string l) {
         l[2] = '\t';
         return l;
       },
       "a tab"},
      {"a fourth corner", "f ", [](std::string l) { return l.append(" 1/1/1"); }, "one space apart"},
      {"an exponent", "v ", [](std::string) { return std::string("v 1e3 0.0000 0.0000"); },
       "not a plain decimal"},
      {"a trailing space", "vt ", [](std::string l) { return l + " "; }, "one space apart"},
      {"a corner ahead of its elements", "f ",
       [](std::string) { return std::string("f 9999/1/1 1/1/1 1/1/1"); }, "names no element"},
      {"an index of 0", "f ", [](std::string) { return std::string("f 0/1/1 1/1/1 1/1/1"); },
       "names no element"},
      {"a keyword the reader ignores", "vt ", [](std::string) { return std::string("usemtl wood"); },
       "not a line the reader takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(door);
    std::ostringstream out;
    int number = 0, at = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (at == 0 && line.rfind(c.prefix, 0) == 0) line = c.edit(line), at = number;
      out << line << '\n';
    }
    std::string error;
    EXPECT_FALSE(props::Obj_Check(out.str(), &error));
    EXPECT_EQ(error.rfind("line " + std::to_string(at) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(props::Obj_Check(door, &error)) << error;
}

TEST(PropModels, WritingPutsEveryFileWhereTheGameOpensIt) {
  namespace fs = std::filesystem;
  const fs::path game = fs::temp_directory_path() / ("kk_props_" + std::to_string(::getpid()));
  fs::remove_all(game);
  std::string error;
  ASSERT_TRUE(props::Props_Write((game / "models").string(), game.string(), &error)) << error;
  for (const PropModel* m : AllModels()) {
    const fs::path path = m == &props::kTopLevelModel ? game / m->file : game / "models" / m->file;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), props::Props_Text(*m)) << path;
  }
  EXPECT_FALSE(fs::exists(game / "models" / "house.obj"));  // left to the floor plans
  // A folder that cannot be written is named.
  EXPECT_FALSE(props::Props_Write("/proc/kk_no_models", game.string(), &error));
  EXPECT_NE(error.find("/proc/kk_no_models/mod_key_generic.obj"), std::string::npos) << error;
  fs::remove_all(game);
}

}  // namespace
