// The matrix and dual-quaternion scripts: identities, quarter turns,
// aliasing, and properties over random rigid transforms (a fixed seed).
#include <cmath>
#include <random>

#include "game/math/math_scripts.h"
#include "game_env.h"

namespace {

using MatrixTest = GameTest;
using DualQuaternionTest = GameTest;

const double kPi = std::acos(-1.0);

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-9) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

// A point moved by a matrix: the columns are the axis images.
std::vector<double> MatrixApply(const std::vector<double>& m, double x, double y, double z) {
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// A random rigid transform as a dual quaternion, made by pmf_dq_create.
RValue RandomRigid(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  double ax = u(rng), ay = u(rng), az = u(rng);
  const double n = std::sqrt(ax * ax + ay * ay + az * az);
  return GameTest::Run(tql_Script_pmf_dq_create,
                       {RValue(u(rng) * 4), RValue(ax / n), RValue(ay / n), RValue(az / n),
                        RValue(u(rng) * 10), RValue(u(rng) * 10), RValue(u(rng) * 10)});
}

// A point moved by a dual quaternion: where q * (the translation by p)
// takes the origin.
std::vector<double> DualQuaternionApply(const RValue& q, double x, double y, double z) {
  RValue point = GameTest::Numbers({0, 0, 0, 1, x / 2, y / 2, z / 2, 0});
  RValue moved = GameTest::Run(tql_Script_pmf_dq_multiply, {q, point});
  return GameTest::Reals(GameTest::Run(tql_Script_pmf_dq_get_translation, {moved}));
}

TEST_F(DualQuaternionTest, CreateAndTranslationByTable) {
  const struct {
    double angle, ax, ay, az, x, y, z;
    std::vector<double> moved;  // where (1, 0, 0) goes
  } cases[] = {
      {0, 1, 0, 0, 0, 0, 0, {1, 0, 0}},        {0, 1, 0, 0, 2, 3, 4, {3, 3, 4}},
      {kPi / 2, 0, 0, 1, 0, 0, 0, {0, 1, 0}},  // right-handed about z
      {kPi / 2, 0, 1, 0, 0, 0, 0, {0, 0, -1}}, {kPi / 2, 1, 0, 0, 5, 0, 0, {6, 0, 0}},
      {kPi, 0, 0, 1, 1, 1, 1, {0, 1, 1}},
  };
  for (const auto& c : cases) {
    RValue q = Run(tql_Script_pmf_dq_create, {RValue(c.angle), RValue(c.ax), RValue(c.ay), RValue(c.az),
                                              RValue(c.x), RValue(c.y), RValue(c.z)});
    ExpectNear(Reals(Run(tql_Script_pmf_dq_get_translation, {q})), {c.x, c.y, c.z});
    EXPECT_NEAR(Run(tql_Script_pmf_dq_get_x, {q}).real, c.x, 1e-12);
    EXPECT_NEAR(Run(tql_Script_pmf_dq_get_y, {q}).real, c.y, 1e-12);
    EXPECT_NEAR(Run(tql_Script_pmf_dq_get_z, {q}).real, c.z, 1e-12);
    ExpectNear(DualQuaternionApply(q, 1, 0, 0), c.moved);
    // The quaternion scripts agree on the direction of the turn.
    RValue to = Run(tql_Script_pmf_quat_get_to, {q});
    ExpectNear(Reals(to), {c.moved[0] - c.x, c.moved[1] - c.y, c.moved[2] - c.z});
  }
  EXPECT_EQ(Reals(Run(tql_Script_pmf_dq_create, {RValue(0.0), RValue(1.0), RValue(0.0), RValue(0.0),
                                                 RValue(0.0), RValue(0.0), RValue(0.0)})),
            (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0}));

  RValue q = Run(tql_Script_pmf_dq_create, {RValue(kPi / 3), RValue(0.0), RValue(1.0), RValue(0.0),
                                            RValue(1.0), RValue(2.0), RValue(3.0)});
  RValue rotation = Numbers({Reals(q)[0], Reals(q)[1], Reals(q)[2], Reals(q)[3]});
  RValue holder = q;
  EXPECT_TRUE(
      Run(tql_Script_pmf_dq_set_translation, {q, RValue(-4.0), RValue(5.0), RValue(6.0)}).IsUndefined());
  ExpectNear(Reals(Run(tql_Script_pmf_dq_get_translation, {holder})), {-4, 5, 6});
  std::vector<double> kept = Reals(holder);
  kept.resize(4);
  ExpectNear(kept, Reals(rotation), 0);
}

TEST_F(DualQuaternionTest, RandomRigidTransformsHoldTheirProperties) {
  std::mt19937 rng(54);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    RValue q = RandomRigid(rng);
    // matrix -> dual quaternion -> matrix gives the matrix back.
    RValue m = Run(tql_Script_pmf_mat_create_from_dualquat, {q});
    RValue back = Run(tql_Script_pmf_dq_create_from_matrix, {m, Numbers({0, 0, 0, 0, 0, 0, 0, 0})});
    ExpectNear(Reals(Run(tql_Script_pmf_mat_create_from_dualquat, {back})), Reals(m));
    // dual quaternion -> matrix -> dual quaternion: the same up to the sign of all eight.
    std::vector<double> a = Reals(q), b = Reals(back);
    const double sign = (a[3] * b[3] + a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) < 0 ? -1 : 1;
    for (double& v : b) v *= sign;
    ExpectNear(b, a);
    // A point moved by the dual quaternion and by its matrix lands alike.
    ExpectNear(DualQuaternionApply(q, 1.5, -2, 0.25), MatrixApply(Reals(m), 1.5, -2, 0.25));
    // q * q* is the identity.
    RValue conj = Run(tql_Script_pmf_dq_get_conjugate, {q});
    ExpectNear(Reals(Run(tql_Script_pmf_dq_multiply, {q, conj})), {0, 0, 0, 1, 0, 0, 0, 0});
    // Products compose: (A * B) moves a point as B then A.
    RValue other = RandomRigid(rng);
    RValue ab = Run(tql_Script_pmf_dq_multiply, {q, other});
    std::vector<double> viaB = DualQuaternionApply(other, 0.5, 1, -1);
    ExpectNear(DualQuaternionApply(ab, 0.5, 1, -1), DualQuaternionApply(q, viaB[0], viaB[1], viaB[2]));
    // The matrix inverses undo the matrix.
    RValue inverse = Run(tql_Script_pmf_mat_invert, {m});
    RValue fastInverse = Run(tql_Script_pmf_mat_invert_fast, {m});
    ExpectNear(Reals(fastInverse), Reals(inverse));
    std::vector<double> moved = MatrixApply(Reals(m), 3, 1, 2);
    ExpectNear(MatrixApply(Reals(inverse), moved[0], moved[1], moved[2]), {3, 1, 2});
    // Normalising is idempotent, and a scaled dual quaternion comes back unit.
    const double k = 2.5;
    RValue scaled = Numbers({a[0] * k, a[1] * k, a[2] * k, a[3] * k, a[4] * k, a[5] * k, a[6] * k, a[7] * k});
    RValue once = Run(tql_Script_pmf_dq_normalize, {scaled, Numbers({0, 0, 0, 0, 0, 0, 0, 0})});
    ExpectNear(Reals(once), a);
    ExpectNear(Reals(Run(tql_Script_pmf_dq_normalize, {once, Numbers({0, 0, 0, 0, 0, 0, 0, 0})})),
               Reals(once), 1e-12);
  }
}

TEST_F(DualQuaternionTest, TargetsDefaultsAndAliasing) {
  std::mt19937 rng(7);
  RValue a = RandomRigid(rng), b = RandomRigid(rng);
  const std::vector<double> expected = Reals(Run(tql_Script_pmf_dq_multiply, {a, b}));
  RValue aHolder = a;
  RValue out = RunWith(tql_Script_pmf_dq_multiply, {&a, &b, &a});
  EXPECT_EQ(out.array, aHolder.array);
  ExpectNear(Reals(aHolder), expected, 0);
  // The identity on the left, B as the target: B keeps its values.
  RValue bHolder = b;
  const std::vector<double> bBefore = Reals(b);
  RValue identity = Numbers({0, 0, 0, 1, 0, 0, 0, 0});
  RunWith(tql_Script_pmf_dq_multiply, {&identity, &b, &b});
  ExpectNear(Reals(bHolder), bBefore, 0);

  // invert and normalize default to the argument itself.
  RValue q = Numbers({0, 0, 0, 2, 1, 0, 0, 0});
  RValue held = q;
  RValue r = Run(tql_Script_pmf_dq_invert, {q});
  EXPECT_EQ(r.array, held.array);
  EXPECT_EQ(Reals(held), (std::vector<double>{-0.0, -0.0, -0.0, -2, -1, -0.0, -0.0, -0.0}));
  Run(tql_Script_pmf_dq_normalize, {q});
  // Unit real part; the dual part made perpendicular to it.
  std::vector<double> n = Reals(held);
  EXPECT_EQ(n[3], -1);
  EXPECT_EQ(n[0] * n[4] + n[1] * n[5] + n[2] * n[6] + n[3] * n[7], 0);

  // Conjugate, lerp and quadratic interpolation make new arrays by default.
  RValue x = Numbers({1, 2, 3, 4, 5, 6, 7, 8});
  RValue conj = Run(tql_Script_pmf_dq_get_conjugate, {x});
  EXPECT_NE(conj.array, x.array);
  EXPECT_EQ(Reals(conj), (std::vector<double>{-1, -2, -3, 4, -5, -6, -7, 8}));
  RValue y = Numbers({3, 2, 1, 0, -1, -2, -3, -4});
  EXPECT_EQ(Reals(Run(tql_Script_pmf_dq_lerp, {x, y, RValue(0.5)})),
            (std::vector<double>{2, 2, 2, 2, 2, 2, 2, 2}));
  RValue z = Numbers({5, 5, 5, 5, 5, 5, 5, 5});
  EXPECT_EQ(Reals(Run(tql_Script_pmf_dq_quadratic_interpolate, {x, y, z, RValue(0.0)})),
            (std::vector<double>{2, 2, 2, 2, 2, 2, 2, 2}));  // the midpoint of A and B
  EXPECT_EQ(Reals(Run(tql_Script_pmf_dq_quadratic_interpolate, {x, y, z, RValue(1.0)})),
            (std::vector<double>{4, 3.5, 3, 2.5, 2, 1.5, 1, 0.5}));  // the midpoint of B and C
  RValue dup = Run(tql_Script_pmf_dq_duplicate, {x});
  EXPECT_NE(dup.array, x.array);
  EXPECT_EQ(Reals(dup), Reals(x));
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_pmf_dq_multiply, {x, Numbers({1, 2, 3})});
            }),
            "index out of bounds request 7 maximum size is 3");
}

// Inputs and targets that are not plain arrays of reals take the runtime's
// element reads and writes: bools read as 1 and 0, a target element
// holding a string is released, a short target grows.
TEST_F(DualQuaternionTest, InputsAndTargetsOfOtherKinds) {
  RValue x = Numbers({1, 2, 3, 4, 5, 6, 7, 8});
  RValue_AssignBool(&x.array->items[0], true);
  RValue_AssignBool(&x.array->items[1], false);
  const std::vector<double> conjugate = {-1, -0.0, -3, 4, -5, -6, -7, 8};
  EXPECT_EQ(Reals(Run(tql_Script_pmf_dq_get_conjugate, {x})), conjugate);
  RValue withText = Numbers({0, 0, 0, 0, 0, 0, 0, 0});
  withText.array->items[2] = RValue("text");
  RValue shortTarget = Numbers({0, 0, 0});
  for (RValue* target : {&withText, &shortTarget}) {
    RValue out = RunWith(tql_Script_pmf_dq_get_conjugate, {&x, target});
    EXPECT_EQ(out.array, target->array);
    EXPECT_EQ(Reals(*target), conjugate);
  }
}

TEST_F(MatrixTest, CreateOrthogonalizeAndInvert) {
  // Identity frame, then a frame turned a quarter about z (x axis along +y).
  std::vector<double> m =
      Reals(Run(tql_Script_pmf_mat_create,
                {RValue(1.0), RValue(2.0), RValue(3.0), RValue(1.0), RValue(0.0), RValue(0.0), RValue(0.0),
                 RValue(0.0), RValue(1.0), RValue(1.0), RValue(1.0), RValue(1.0)}));
  EXPECT_EQ(m, (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  m = Reals(Run(tql_Script_pmf_mat_create,
                {RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0), RValue(5.0), RValue(0.0), RValue(0.0),
                 RValue(1.0), RValue(2.0), RValue(2.0), RValue(3.0), RValue(4.0)}));
  ExpectNear(m, {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
  // The same turn as the axis-angle matrix and as the quaternion's axes.
  std::vector<double> axisAngle = Reals(Run(tql_Script_pmf_mat_create_from_axisangle,
                                            {RValue(kPi / 2), RValue(0.0), RValue(0.0), RValue(1.0)}));
  ExpectNear(axisAngle, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  // Zero-length vectors are reported and the script goes on.
  RValue zero = Run(tql_Script_pmf_mat_create,
                    {RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0),
                     RValue(0.0), RValue(0.0), RValue(1.0), RValue(1.0), RValue(1.0), RValue(1.0)});
  EXPECT_EQ(zero.array->length, 16);

  // Orthogonalize in place: scale and shear go, translation stays.
  RValue skew = Numbers({2, 0, 0, 0, 0.5, 3, 0, 0, 0.5, 0, 4, 0, 7, 8, 9, 1});
  RValue held = skew;
  Run(tql_Script_pmf_mat_orthogonalize, {skew});
  ExpectNear(Reals(held), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1});

  // A singular matrix: a debug line, an undefined result, the target untouched.
  RValue flat = Numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  RValue target = Numbers({5});
  EXPECT_TRUE(RunWith(tql_Script_pmf_mat_invert, {&flat, &target}).IsUndefined());
  EXPECT_TRUE(RunWith(tql_Script_pmf_mat_invert_fast, {&flat, &target}).IsUndefined());
  EXPECT_EQ(Reals(target), (std::vector<double>{5}));
  // A matrix as its own target.
  RValue scale = Numbers({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 2, 4, 8, 1});
  RunWith(tql_Script_pmf_mat_invert, {&scale, &scale});
  EXPECT_EQ(Reals(scale), (std::vector<double>{0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, -1, -1, -1, 1}));
}

TEST_F(MatrixTest, UtilityScripts) {
  const struct { double t, smooth; } steps[] = {{-1, 0}, {0, 0}, {0.5, 0.5}, {1, 1}, {2, 1}, {0.25, 0.15625}};
  for (const auto& c : steps) EXPECT_EQ(Run(tql_Script_pmf_smoothstep, {RValue(c.t)}).real, c.smooth) << c.t;
  EXPECT_EQ(
      Run(tql_Script_pmf_quadratic_interpolate, {RValue(0.0), RValue(2.0), RValue(4.0), RValue(0.0)}).real,
      1);
  EXPECT_EQ(
      Run(tql_Script_pmf_quadratic_interpolate, {RValue(0.0), RValue(2.0), RValue(4.0), RValue(1.0)}).real,
      3);
  EXPECT_EQ(
      Run(tql_Script_pmf_quadratic_interpolate, {RValue(0.0), RValue(2.0), RValue(4.0), RValue(0.5)}).real,
      2);

  RValue list = Numbers({3, 5, 3.000001, 7});
  EXPECT_EQ(Run(tql_Script_pmf_get_array_index, {list, RValue(3.0)}).real, 2);  // the last within the epsilon
  EXPECT_EQ(Run(tql_Script_pmf_get_array_index, {list, RValue(5.0)}).real, 1);
  EXPECT_EQ(Run(tql_Script_pmf_get_array_index, {list, RValue(4.0)}).real, -1);
  EXPECT_EQ(Run(tql_Script_pmf_get_array_index, {list, RValue_Undefined}).real, -1);
  EXPECT_EQ(Run(tql_Script_pmf_get_array_index, {Numbers({}), RValue(1.0)}).real, -1);
}

}  // namespace
