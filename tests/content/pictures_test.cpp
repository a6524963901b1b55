// The generated pictures: each sprite row of the game's table that names a
// picture gets it at the row's size and frame count, the model textures can
// fill a page of their own, the clues show what the puzzles check, and
// every picture comes out the same twice.
#include "content/pictures/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "content/game/game_tables.h"
#include "game/common/game_assets.h"
#include "game/common/panel_solution.h"

namespace {

using pictures::Canvas;

gamedata::GameTables Tables() {
  gamedata::GameTables t;
  std::string error;
  EXPECT_TRUE(gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error)) << error;
  return t;
}

bool PowerOfTwo(int n) {
  return n > 0 && (n & (n - 1)) == 0;
}

TEST(Pictures, EachSpriteRowGetsItsPictureAtItsSizeAndFrames) {
  std::map<int32_t, const pictures::SpritePicture*> painted;
  for (int k = 0; k < pictures::kSpritePictureCount; ++k)
    painted[pictures::kSpritePictures[k].sprite] = &pictures::kSpritePictures[k];
  for (const gamedata::SpriteRow& row : Tables().sprites) {
    SCOPED_TRACE(row.name);
    if (row.picture == "grey") {
      EXPECT_FALSE(painted.count(row.index));
      continue;
    }
    ASSERT_TRUE(painted.count(row.index));
    const pictures::SpritePicture& p = *painted[row.index];
    EXPECT_EQ(row.picture, p.file);
    EXPECT_EQ(row.frames, p.frames);
    const std::vector<Canvas> frames = pictures::Pictures_Frames(row.index);
    ASSERT_EQ(static_cast<int>(frames.size()), row.frames);
    for (const Canvas& f : frames) {
      EXPECT_EQ(f.width(), row.width);
      EXPECT_EQ(f.height(), row.height);
    }
    EXPECT_EQ(pictures::Pictures_Frames(row.index)[0].texels(), frames[0].texels()) << "not the same twice";
  }
  // Every fixed slot the code reads holds a painted picture.
  for (const game_assets::FixedSprite& f : game_assets::kFixedSprites)
    EXPECT_TRUE(painted.count(f.index)) << f.index;
}

TEST(Pictures, ModelTexturesAreOpaqueWithPowerOfTwoSides) {
  for (int32_t sprite : game_assets::kModelTextureSprites) {
    SCOPED_TRACE(sprite);
    for (const Canvas& f : pictures::Pictures_Frames(sprite)) {
      EXPECT_TRUE(PowerOfTwo(f.width()) && PowerOfTwo(f.height()));
      EXPECT_TRUE(
          std::all_of(f.texels().begin(), f.texels().end(), [](uint32_t t) { return (t >> 24) == 0xFF; }));
    }
  }
}

TEST(Pictures, ThePosterShowsTheKeypadsAnswerInBothLanguages) {
  EXPECT_STREQ(game_assets::kKeypadAnswer, "752961384");
  // Nine digits the keypad has keys for.
  for (char c : std::string(game_assets::kKeypadAnswer)) EXPECT_TRUE(c >= '1' && c <= '9') << c;
  const std::vector<Canvas> poster = pictures::Pictures_Frames(28);
  ASSERT_EQ(poster.size(), 2u);
  for (int language : {0, 1}) {
    const std::vector<std::string> lines = pictures::Pictures_PosterLines(language);
    EXPECT_EQ(lines.back(), game_assets::kKeypadAnswer);
  }
  EXPECT_NE(pictures::Pictures_PosterLines(0)[0], pictures::Pictures_PosterLines(1)[0]);
  EXPECT_NE(poster[0].texels(), poster[1].texels());
}

TEST(Pictures, ThePrintShowsEachPanelsRightFaceAndTheFacesDiffer) {
  const std::vector<Canvas> faces = pictures::Pictures_Frames(52);
  ASSERT_EQ(faces.size(), 20u);
  for (size_t a = 0; a < faces.size(); ++a)
    for (size_t b = a + 1; b < faces.size(); ++b)
      EXPECT_NE(faces[a].texels(), faces[b].texels()) << a << " " << b;
  // Each tile of the print is its panel's right face, scaled: its centre
  // texels match that face's and no other face of the panel.
  const Canvas print = pictures::Pictures_Frames(18)[0];
  for (int k = 0; k < 4; ++k) {
    int best = -1, bestMatches = -1;
    for (int n = 0; n < 5; ++n) {
      const Canvas& face = faces[static_cast<size_t>(5 * k + n)];
      int matches = 0;
      for (int y = 8; y < 56; y += 4)
        for (int x = 8; x < 56; x += 4) {
          const int px = 20 + k * 58 + x * 48 / 64, py = 28 + y * 48 / 64;
          matches += print.Get(px, py) == face.Get(x, y);
        }
      if (matches > bestMatches) best = n, bestMatches = matches;
    }
    EXPECT_EQ(best, game_assets::kPanelSolution[k]) << "panel " << k;
  }
}

}  // namespace
