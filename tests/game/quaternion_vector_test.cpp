// The quaternion, vector, ray and projection scripts: tables of cases with
// their exact doubles where the arithmetic fixes them.
#include <cmath>

#include "game/math/math_scripts.h"
#include "game_env.h"

namespace {

using QuaternionTest = GameTest;
using VectorTest = GameTest;
using RayTest = GameTest;

const double kHalfRoot = std::sqrt(0.5);

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-12) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

TEST_F(QuaternionTest, ProductsAxesAndConjugates) {
  const RValue b = Numbers({0.1, 0.2, 0.3, 0.9});
  EXPECT_EQ(Reals(Run(tql_Script_pmf_quat_multiply, {Numbers({0, 0, 0, 1}), b})),
            (std::vector<double>{0.1, 0.2, 0.3, 0.9}));
  // i * j = k
  EXPECT_EQ(Reals(Run(tql_Script_pmf_quat_multiply, {Numbers({1, 0, 0, 0}), Numbers({0, 1, 0, 0})})),
            (std::vector<double>{0, 0, 1, 0}));
  // Only the first four elements of a dual quaternion count.
  EXPECT_EQ(Run(tql_Script_pmf_quat_dot, {Numbers({1, 2, 3, 4, 9, 9, 9, 9}), Numbers({1, 1, 1, 1, 5})}).real,
            10);

  const struct {
    std::vector<double> q, si, up, to;
  } axes[] = {
      {{0, 0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 0, 2}, {0, 4, 0}, {0, 0, 4}, {4, 0, 0}},                   // not normalised
      {{0, 0, kHalfRoot, kHalfRoot}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  // a quarter turn about z
  };
  for (const auto& c : axes) {
    RValue q = Numbers({c.q[0], c.q[1], c.q[2], c.q[3]});
    ExpectNear(Reals(Run(tql_Script_pmf_quat_get_si, {q})), c.si);
    ExpectNear(Reals(Run(tql_Script_pmf_quat_get_up, {q})), c.up);
    ExpectNear(Reals(Run(tql_Script_pmf_quat_get_to, {q})), c.to);
  }

  EXPECT_EQ(Reals(Run(tql_Script_pmf_quat_get_conjugate, {Numbers({1, 2, 3, 4})})),
            (std::vector<double>{-1, -2, -3, 4}));
  std::vector<double> identity = Reals(Run(tql_Script_pmf_quat_get_conjugate, {Numbers({0, 0, 0, 1})}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::signbit(identity[i])) << i;
  EXPECT_EQ(identity[3], 1);
}

// The target receives the values in its own array: every holder sees them.
TEST_F(QuaternionTest, TargetsAreWrittenThroughAndMayAlias) {
  RValue a = Numbers({0.1, 0.2, 0.3, 0.9});
  const RValue b = Numbers({0.5, -0.5, 0.5, 0.5});
  RValue expected = Run(tql_Script_pmf_quat_multiply, {a, b});
  RValue holder = a;  // a second holder of the same array
  RValue bCopy = b;
  RValue out = RunWith(tql_Script_pmf_quat_multiply, {&a, &bCopy, &a});
  EXPECT_EQ(out.array, a.array);
  EXPECT_EQ(Reals(holder), Reals(expected));

  RValue six = Numbers({9, 9, 9, 9, 7, 8});
  RunWith(tql_Script_pmf_quat_multiply, {&bCopy, &bCopy, &six});
  EXPECT_EQ(Reals(six)[4], 7);
  EXPECT_EQ(Reals(six)[5], 8);
  RValue two = Numbers({9, 9});
  RunWith(tql_Script_pmf_quat_multiply, {&bCopy, &bCopy, &two});
  EXPECT_EQ(two.array->length, 4);

  // A target that is no array: a new array is made and returned.
  RValue five(5.0);
  RValue made = RunWith(tql_Script_pmf_quat_multiply, {&bCopy, &bCopy, &five});
  EXPECT_EQ(made.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
  EXPECT_EQ(five.real, 5);
}

TEST_F(QuaternionTest, TransformVectorUsesTheSharedScratchArray) {
  // Before the scratch array exists, each call makes its own array and
  // stores nothing back.
  RValue early = Run(tql_Script_pmf_quat_transform_vector,
                     {Numbers({0, 0, 0, 1}), RValue(4.0), RValue(5.0), RValue(6.0)});
  EXPECT_EQ(Reals(early), (std::vector<double>{4, 5, 6}));
  const RValue* none = GlobalValue("animTempV");
  EXPECT_TRUE(!none || none->Kind() != VALUE_ARRAY);

  RunGlobalScripts();
  const RValue* scratch = GlobalValue("animTempV");
  ASSERT_NE(scratch, nullptr);
  RValue first = Run(tql_Script_pmf_quat_transform_vector,
                     {Numbers({0, 0, 0, 1}), RValue(1.0), RValue(2.0), RValue(3.0)});
  EXPECT_EQ(first.array, scratch->array);
  EXPECT_EQ(Reals(first), (std::vector<double>{1, 2, 3}));
  RValue turned = Run(tql_Script_pmf_quat_transform_vector,
                      {Numbers({0, 0, kHalfRoot, kHalfRoot}), RValue(1.0), RValue(0.0), RValue(0.0)});
  EXPECT_EQ(turned.array, first.array);
  ExpectNear(Reals(first), {0, 1, 0});
  // A unit quaternion keeps the length.
  const double n = std::sqrt(0.1 * 0.1 + 0.2 * 0.2 + 0.3 * 0.3 + 0.9 * 0.9);
  std::vector<double> r =
      Reals(Run(tql_Script_pmf_quat_transform_vector,
                {Numbers({0.1 / n, 0.2 / n, 0.3 / n, 0.9 / n}), RValue(3.0), RValue(-4.0), RValue(12.0)}));
  EXPECT_NEAR(std::hypot(r[0], r[1], r[2]), 13, 1e-12);
}

TEST_F(QuaternionTest, CreateFromMatrixTakesTheCasesInOrder) {
  auto matrix = [](double m0, double m1, double m2, double m4, double m5, double m6, double m8, double m9,
                   double m10) {
    return Numbers({m0, m1, m2, 0, m4, m5, m6, 0, m8, m9, m10, 0, 0, 0, 0, 1});
  };
  const struct {
    RValue m;
    std::vector<double> q;
  } cases[] = {
      {matrix(1, 0, 0, 0, 1, 0, 0, 0, 1), {0, 0, 0, -1}},                  // case A, S = 4
      {matrix(1, 0, 0, 0, -1, 0, 0, 0, -1), {1, 0, 0, 0}},                 // half turn about x: case B
      {matrix(0, 1, 0, 1, 0, 0, 0, 0, -1), {kHalfRoot, kHalfRoot, 0, 0}},  // m0 = m5: case C
      {matrix(-1, 0, 0, 0, -1, 0, 0, 0, 1), {0, 0, 1, 0}},                 // case D
      // tr exceeds 0 by less than the epsilon: not case A.
      {matrix(-0.999996, 0, 0, 0, 0, 0, 0, 0, 0), {0, 0, std::sqrt(1.999996) / 2, 0}},
  };
  for (const auto& c : cases) {
    ExpectNear(Reals(Run(tql_Script_pmf_quat_create_from_matrix, {c.m})), c.q);
  }
  // M as its own target: in case A the third component reads the m1 just
  // written (0), not the 0.3 the matrix held.
  RValue m = matrix(1, 0.3, 0, 0.2, 1, 0, 0, 0.2, 1);
  RunWith(tql_Script_pmf_quat_create_from_matrix, {&m, &m});
  EXPECT_EQ(Reals(m)[0], 0.2 / 4);
  EXPECT_EQ(Reals(m)[1], 0);
  EXPECT_EQ(Reals(m)[2], 0.2 / 4);
  EXPECT_EQ(Reals(m)[3], -1);
}

TEST_F(QuaternionTest, ShortOrNonNumericInputEndsInTheRuntimeError) {
  RValue target = Numbers({7, 7, 7, 7});
  RValue shortMatrix = Numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0});
  EXPECT_EQ(ErrorOf([&] {
              RunWith(tql_Script_pmf_quat_create_from_matrix, {&shortMatrix, &target});
            }),
            "index out of bounds request 10 maximum size is 10");
  EXPECT_EQ(Reals(target), (std::vector<double>{7, 7, 7, 7}));
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_pmf_quat_dot, {RValue(1.0), Numbers({1, 2, 3, 4})});
            }),
            "trying to index variable that is not an array");
  RValue undefinedElement;
  RValue_NewArray(&undefinedElement, 4);
  RValue_AssignUndefined(&undefinedElement.array->items[1]);
  EXPECT_NE(ErrorOf([&] { Run(tql_Script_pmf_quat_get_si, {undefinedElement}); }), "");
  EXPECT_NE(ErrorOf([&] {
              Run(tql_Script_pmf_quat_transform_vector, {Numbers({0, 0, 0, 1}), RValue(1.0)});
            }),
            "");
}

TEST_F(VectorTest, ScriptsByTable) {
  const double pi = std::acos(-1.0);
  EXPECT_EQ(Reals(Run(tql_Script_pmf_vector_cross, {Numbers({1, 0, 0}), Numbers({0, 1, 0})})),
            (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(Reals(Run(tql_Script_pmf_vector_cross, {Numbers({1, 2, 3}), Numbers({2, 4, 6})})),
            (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(Run(tql_Script_pmf_vector_dot, {Numbers({1, 2, 3}), Numbers({4, 5, 6})}).real, 32);

  const struct {
    std::vector<double> v, normalized;
  } normals[] = {
      {{3, 0, 4}, {0.6000000000000001, 0, 0.8, 5}},  // multiplied by 1 / 5, not divided
      {{0, 0, 0}, {0, 0, 1, 0}},
      {{0.003, 0, 0}, {0, 0, 1, 0}},                     // squared length within the epsilon
      {{0.004, 0, 0}, {1, 0, 0, 0.004}},                 // just beyond it
      {{3, 0, 4, 99}, {0.6000000000000001, 0, 0.8, 5}},  // a fourth element is ignored
  };
  for (const auto& c : normals) {
    RValue v;
    RValueArray* r = RValue_NewArray(&v, static_cast<int32_t>(c.v.size()));
    for (size_t i = 0; i < c.v.size(); ++i) r->items[i].real = c.v[i];
    EXPECT_EQ(Reals(Run(tql_Script_pmf_vector_normalize, {v})), c.normalized) << c.v[0];
  }

  EXPECT_EQ(Reals(Run(tql_Script_pmf_vector_orthogonalize, {Numbers({1, 0, 0}), Numbers({2, 3, 0})})),
            (std::vector<double>{0, 3, 0}));
  EXPECT_EQ(Reals(Run(tql_Script_pmf_vector_orthogonalize, {Numbers({2, 0, 0}), Numbers({2, 3, 0})})),
            (std::vector<double>{-6, 3, 0}));

  std::vector<double> turned =
      Reals(Run(tql_Script_pmf_vector_rotate, {Numbers({1, 0, 0}), Numbers({0, 0, 1}), RValue(pi / 2)}));
  EXPECT_EQ(turned, (std::vector<double>{6.123233995736766e-17, 1, 0}));
  RValue v = Numbers({1, 2, 3});
  RValue same = Run(tql_Script_pmf_vector_rotate, {v, Numbers({0, 1, 0}), RValue(0.0)});
  EXPECT_NE(same.array, v.array);
  EXPECT_EQ(Reals(same), Reals(v));

  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_pmf_vector_cross, {Numbers({1, 0}), Numbers({0, 1, 0})});
            }),
            "index out of bounds request 2 maximum size is 2");
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_pmf_vector_dot, {Numbers({1, 0, 0})});
            }),
            "trying to index variable that is not an array");
}

TEST_F(RayTest, HitsMissesAndTheSharedResult) {
  RValue inside(true);
  const struct {
    std::vector<double> a, b;
    bool inside;
    std::vector<double> hit;  // empty: a miss
  } cases[] = {
      {{-5, 0, 0}, {5, 0, 0}, false, {-1, 0, 0}},
      {{-5, 0, 0}, {-3, 0, 0}, false, {}},  // the sphere lies beyond B
      {{0, 0, 0}, {5, 0, 0}, false, {}},    // starts inside
      {{0, 0, 0}, {5, 0, 0}, true, {1, 0, 0}},
      {{0, 0, 0}, {0.5, 0, 0}, true, {1, 0, 0}},  // the far side, beyond B
      {{-5, 2, 0}, {5, 2, 0}, false, {}},         // passes at distance 2
      {{5, 0, 0}, {9, 0, 0}, true, {}},           // the sphere wholly behind A
      {{0.5, 0, 0}, {0.5, 0, 0}, true, {}},       // A = B: no direction, a miss
      {{-5, 0, 0}, {-5, 0, 0}, false, {}},
  };
  RValue previous;
  for (const auto& c : cases) {
    RValue r = Run(
        tql_Script_pmf_cast_ray_sphere,
        {RValue(0.0), RValue(0.0), RValue(0.0), RValue(1.0), RValue(c.a[0]), RValue(c.a[1]), RValue(c.a[2]),
         RValue(c.b[0]), RValue(c.b[1]), RValue(c.b[2]), c.inside ? inside : RValue_Undefined});
    if (c.hit.empty()) {
      EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_REAL)) << c.a[0] << " " << c.b[0];
      EXPECT_EQ(r.real, -1);
      continue;
    }
    EXPECT_EQ(Reals(r), c.hit);
    if (previous.Kind() == VALUE_ARRAY) {
      EXPECT_EQ(previous.array, r.array);  // one array for every hit
    }
    previous = r;
  }
  // A ray shorter than the comparison epsilon still hits.
  const std::vector<double> shortHit = Reals(Run(
      tql_Script_pmf_cast_ray_sphere, {RValue(0.0), RValue(0.0), RValue(0.0), RValue(1.0), RValue(-1.001),
                                       RValue(0.0), RValue(0.0), RValue(-0.999), RValue(0.0), RValue(0.0)}));
  ASSERT_EQ(shortHit.size(), 3u);
  EXPECT_NEAR(shortHit[0], -1, 1e-9);
  EXPECT_EQ(shortHit[1], 0);
  EXPECT_EQ(shortHit[2], 0);
  // Ten arguments: no inside flag.
  RValue r =
      Run(tql_Script_pmf_cast_ray_sphere, {RValue(0.0), RValue(0.0), RValue(0.0), RValue(1.0), RValue(0.0),
                                           RValue(0.0), RValue(0.0), RValue(5.0), RValue(0.0), RValue(0.0)});
  EXPECT_EQ(r.real, -1);
}

TEST_F(RayTest, OrthographicProjection) {
  std::vector<double> unit =
      Reals(Run(tql_Script_mat4_ortho_LH_MO,
                {RValue(-1.0), RValue(1.0), RValue(-1.0), RValue(1.0), RValue(-1.0), RValue(1.0)}));
  EXPECT_EQ(unit, (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  for (int i = 12; i < 15; ++i) EXPECT_TRUE(std::signbit(unit[i])) << i;
  std::vector<double> screen =
      Reals(Run(tql_Script_mat4_ortho_LH_MO,
                {RValue(0.0), RValue(640.0), RValue(0.0), RValue(480.0), RValue(1.0), RValue(1000.0)}));
  EXPECT_EQ(screen, (std::vector<double>{2.0 / 640, 0, 0, 0, 0, 2.0 / 480, 0, 0, 0, 0, 2.0 / 999, 0, -1, -1,
                                         -1001.0 / 999, 1}));
}

}  // namespace
