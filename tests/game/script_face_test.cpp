// The short comparison helpers of the compiled-script face give exactly
// what the runtime's epsilon comparison gives, edge cases included.
#include "game/common/script_face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ScriptFace, ComparisonsMatchTheRuntimeComparison) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0,    -0.0,  1.0,   1.00001, 0.99999, 1.00002, 1e-05,
                           -1e-05, 2e-05, 1e300, -1e300,  inf,     -inf,    nan};
  const double saved = Math_Epsilon();
  for (double epsilon : {1e-05, 1e-11, 0.5}) {
    Math_Epsilon() = epsilon;
    for (double a : values)
      for (double b : values) {
        SCOPED_TRACE(testing::Message() << a << " against " << b << ", epsilon " << epsilon);
        const int32_t c = RValue_CompareReals(a, b, epsilon);
        EXPECT_EQ(tql::Less(a, b), c < 0);
        EXPECT_EQ(tql::Greater(a, b), c > 0);
        EXPECT_EQ(tql::Equal(a, b), c == 0);
      }
  }
  Math_Epsilon() = saved;
}

}  // namespace
