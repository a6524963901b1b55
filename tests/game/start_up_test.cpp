#include "draw/vertex_format.h"
#include "game_env.h"

namespace {

using StartUpTest = GameTest;

TEST_F(StartUpTest, GlobalScriptsBindTheMathAndBuildTheFormats) {
  RunGlobalScripts();
  const RValue* dot = GlobalValue("pmf_vector_dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_NE(Value_GetMethod(dot), nullptr);
  RValue r = CallGlobalMethod("pmf_vector_dot", {Numbers({1, 2, 3}), Numbers({4, 5, 6})});
  EXPECT_EQ(r.real, 32);

  const RValue* library = GlobalValue("mBuffFormat");
  const RValue* standard = GlobalValue("mBuffStdFormat");
  ASSERT_NE(library, nullptr);
  ASSERT_NE(standard, nullptr);
  VertexFormat* lf = VertexFormat_Find(static_cast<int32_t>(library->real));
  VertexFormat* sf = VertexFormat_Find(static_cast<int32_t>(standard->real));
  ASSERT_NE(lf, nullptr);
  ASSERT_NE(sf, nullptr);
  EXPECT_NE(lf, sf);
  EXPECT_EQ(lf->bytesPerVertex, 44u);
  EXPECT_EQ(sf->bytesPerVertex, 36u);
}

}  // namespace
