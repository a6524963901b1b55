#include "models/character_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "models/pmf_file_reader.h"

namespace characters {

const CharacterFile kFiles[kCharacterCount] = {
    {"vessa_textured.pmf", 5, 1},
    {"char_monster_doll.pmf", 2, 1},
    {"char_monster_toy.pmf", 2, 1},
    {"char_keeper.pmf", 2, 1},
};

namespace {

constexpr uint8_t P = 1 << kPlayer, D = 1 << kDoll, T = 1 << kToy, K = 1 << kKeeper;

}  // namespace

// Every clip name the game's objects play, and who carries it.
const ClipEntry kClips[] = {
    {"idle", Motion::kIdle, true, 3000, P | D | T | K},
    {"idle_hurt", Motion::kIdleHurt, true, 3000, P},
    {"walk", Motion::kWalk, true, 1000, P | D | T | K},
    {"walk_hurt", Motion::kWalkHurt, true, 1300, P},
    {"walk_bkwd", Motion::kWalkBack, true, 1100, P},
    {"run_2", Motion::kRun, true, 700, P},
    {"walk_aim_gun", Motion::kWalkAim, true, 1100, P},
    {"walk_aim_crowbar", Motion::kWalkAim, true, 1100, P},
    {"aim_gun", Motion::kAimGun, true, 2000, P},
    {"aim_crowbar", Motion::kAimCrowbar, true, 2000, P},
    {"fire_gun", Motion::kFireGun, false, 500, P},
    {"fire_crowbar", Motion::kFireCrowbar, false, 800, P},
    {"sit", Motion::kSit, true, 2000, P},
    {"standup", Motion::kStandUp, false, 3000, P},
    {"pickup", Motion::kPickup, false, 1500, P},
    {"pickup_crouch", Motion::kPickupCrouch, false, 2000, P},
    {"door_open", Motion::kDoorOpen, false, 1500, P},
    {"jumpover", Motion::kJumpOver, false, 1200, P},
    {"ishurt", Motion::kHurt, false, 1000, P},
    {"hurt", Motion::kHurt, false, 1000, D | T},
    {"dying", Motion::kDying, false, 1500, P | D | T},
    {"dead", Motion::kDead, false, 1000, D | T},
    {"attack", Motion::kAttack, false, 1000, D | T},
    {"attack_2", Motion::kAttack, false, 1000, D | T},
    {"hanged", Motion::kHanged, true, 4000, D | T | K},
    {"hanged_low", Motion::kHangedLow, true, 4000, T},
    {"climbdown", Motion::kClimbDown, false, 2500, D},
    {"ambush", Motion::kAmbush, false, 1200, T},
};
const int kClipCount = static_cast<int>(std::size(kClips));

namespace {

// ---- small double-precision rigid-motion math -------------------------------

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 unit(Vec3 a) {
  return a * (1 / std::sqrt(dot(a, a)));
}

struct Quat {
  double x = 0, y = 0, z = 0, w = 1;
};
Quat mul(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Quat conj(Quat q) {
  return {-q.x, -q.y, -q.z, q.w};
}
Quat axis_angle(Vec3 axis, double degrees) {
  const double h = degrees * M_PI / 360, s = std::sin(h);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}
Vec3 rotate(Quat q, Vec3 v) {
  Quat r = mul(mul(q, {v.x, v.y, v.z, 0}), conj(q));
  return {r.x, r.y, r.z};
}
// The rotation whose columns are the axes x, y, z (orthonormal, right-handed).
Quat from_axes(Vec3 x, Vec3 y, Vec3 z) {
  const double t = x.x + y.y + z.z;
  Quat q;
  if (t > 0) {
    const double s = std::sqrt(t + 1) * 2;
    q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, s / 4};
  } else if (x.x > y.y && x.x > z.z) {
    const double s = std::sqrt(1 + x.x - y.y - z.z) * 2;
    q = {s / 4, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
  } else if (y.y > z.z) {
    const double s = std::sqrt(1 + y.y - x.x - z.z) * 2;
    q = {(y.x + x.y) / s, s / 4, (z.y + y.z) / s, (z.x - x.z) / s};
  } else {
    const double s = std::sqrt(1 + z.z - x.x - y.y) * 2;
    q = {(z.x + x.z) / s, (z.y + y.z) / s, s / 4, (x.y - y.x) / s};
  }
  return q;
}

// A rigid motion: rotation r, then translation t.
struct Rigid {
  Quat r;
  Vec3 t;
};
Rigid compose(const Rigid& a, const Rigid& b) {
  return {mul(a.r, b.r), a.t + rotate(a.r, b.t)};
}
// Turning by r about the point c.
Rigid about(Quat r, Vec3 c) {
  return {r, c - rotate(r, c)};
}

pmf_file::DQ to_dq(const Rigid& m) {
  // Dual part 1/2 (t, 0) r.
  const Quat d = mul({m.t.x, m.t.y, m.t.z, 0}, m.r);
  return {float(m.r.x),   float(m.r.y),   float(m.r.z),   float(m.r.w),
          float(d.x / 2), float(d.y / 2), float(d.z / 2), float(d.w / 2)};
}

// ---- the rig -----------------------------------------------------------------

enum Node {
  kRoot,
  kPelvis,
  kChest,
  kNeck,
  kHead,
  kRClav,
  kRUpper,
  kRFore,
  kRHand,
  kLClav,
  kLUpper,
  kLFore,
  kLHand,
  kRHip,
  kRThigh,
  kRShin,
  kRFoot,
  kLHip,
  kLThigh,
  kLShin,
  kLFoot
};
static_assert(kNodeCount == kLFoot + 1 && kRUpper == kRightUpperArm && kLUpper == kLeftUpperArm);
constexpr int kParent[kNodeCount] = {0, 0, 1, 2, 3, 2, 5, 6, 7, 2, 9, 10, 11, 1, 13, 14, 15, 1, 17, 18, 19};

// Body measures in character space (forward +y, right +x, up +z).
struct Body {
  double top, neck, chest, hip, shoulderX, shoulderZ, elbowZ, wristZ, handZ, hipX, kneeZ, ankleZ, toeY;
  double torsoW, torsoD, headW, headD, armW, legW;
  std::array<uint32_t, 8> colours;  // 0xRRGGBB: skin, top, bottom, hair/head, shoes, metal, dark, accent
  // Share (0..1) of the skin's colour that lights itself; the character
  // shader reads it from the palette's alpha.
  double skinGlow = 0;
};

const Body kBodies[kCharacterCount] = {
    // The player: a young woman in a jacket and trousers.
    {440, 372, 335, 230, 50,
     352, 278, 210, 178, 24,
     122, 20,  42,  40,  24,
     27,  30,  10,  14,  {0xE0B8A0, 0x3A5F8A, 0x2E2E3A, 0x5A3A22, 0x201810, 0x9A9AA8, 0x303030, 0xC04040}},
    // The doll: thin limbs, a big pale head, a dress.
    {440, 360, 320, 235, 44,
     338, 268, 205, 178, 20,
     125, 22,  34,  34,  22,
     40,  40,  7,   9,   {0xF0E6DA, 0x8A2A3A, 0x6A1A2A, 0x2A1A12, 0x101010, 0x909090, 0x1A0A0A, 0xFFFFFF}},
    // The toy: stocky, short legs, a round head.
    {430, 340, 300, 190, 56,
     318, 250, 190, 160, 28,
     100, 18,  40,  50,  34,
     46,  44,  13,  17,  {0xC8A070, 0x6A8A3A, 0x4A5A2A, 0x7A5030, 0x302010, 0x8A8A8A, 0x202020, 0xD0D040}},
    // The keeper: tall and thin, in a long pale coat, a figure that stands
    // out of the yard's dark when one looks for it.
    {470,
     398,
     358,
     250,
     50,
     376,
     292,
     215,
     180,
     22,
     130,
     20,
     40,
     38,
     24,
     26,
     28,
     9,
     12,
     {0xB8B0A8, 0xC8C4B8, 0xA8A498, 0x0A0A0A, 0x080808, 0x707070, 0x101014, 0x802020},
     // Its face and hands glow faintly: it is watched from across the fog,
     // where lit colours lose much of themselves.
     0.5},
};

std::array<Vec3, kNodeCount> joint_positions(const Body& b) {
  return {{{0, 0, 0},
           {0, 0, b.hip},
           {0, 0, b.chest},
           {0, 0, b.neck},
           {0, 0, b.top},
           {b.shoulderX, 0, b.shoulderZ},
           {b.shoulderX + 4, 0, b.elbowZ},
           {b.shoulderX + 6, 2, b.wristZ},
           {b.shoulderX + 6, 4, b.handZ},
           {-b.shoulderX, 0, b.shoulderZ},
           {-b.shoulderX - 4, 0, b.elbowZ},
           {-b.shoulderX - 6, 2, b.wristZ},
           {-b.shoulderX - 6, 4, b.handZ},
           {b.hipX, 0, b.hip - 12},
           {b.hipX + 2, 2, b.kneeZ},
           {b.hipX + 2, -2, b.ankleZ},
           {b.hipX + 2, b.toeY, 6},
           {-b.hipX, 0, b.hip - 12},
           {-b.hipX - 2, 2, b.kneeZ},
           {-b.hipX - 2, -2, b.ankleZ},
           {-b.hipX - 2, b.toeY, 6}}};
}

// The frame of a bone: x along it, z the nearest to up (forward for bones that
// run up or down), y = z x x.
Quat bone_frame(Vec3 from, Vec3 to, Vec3* axes = nullptr) {
  const Vec3 x = unit(to - from);
  const Vec3 hint = std::abs(x.z) > 0.8 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
  const Vec3 z = unit(hint - x * dot(hint, x));
  const Vec3 y = cross(z, x);
  if (axes) axes[0] = x, axes[1] = y, axes[2] = z;
  return from_axes(x, y, z);
}

std::array<Rigid, kNodeCount> bind_frames(const std::array<Vec3, kNodeCount>& pos) {
  std::array<Rigid, kNodeCount> out;
  out[0] = {Quat{}, pos[0]};
  for (int n = 1; n < kNodeCount; ++n) out[n] = {bone_frame(pos[kParent[n]], pos[n]), pos[n]};
  return out;
}

// ---- poses -----------------------------------------------------------------------

// Turns in degrees about the character's x, y and z axes (x first) at each
// joint (the start of the node's bone), and the root's motion.
struct Pose {
  std::array<Vec3, kNodeCount> turn{};
  Vec3 rootMove;
  Vec3 rootTurn;
};

Pose mix(const Pose& a, const Pose& b, double u) {
  Pose p;
  for (int n = 0; n < kNodeCount; ++n) p.turn[n] = a.turn[n] + (b.turn[n] - a.turn[n]) * u;
  p.rootMove = a.rootMove + (b.rootMove - a.rootMove) * u;
  p.rootTurn = a.rootTurn + (b.rootTurn - a.rootTurn) * u;
  return p;
}

Quat euler(Vec3 d) {
  return mul(axis_angle({0, 0, 1}, d.z), mul(axis_angle({0, 1, 0}, d.y), axis_angle({1, 0, 0}, d.x)));
}

double smooth(double u) {
  u = std::clamp(u, 0.0, 1.0);
  return u * u * (3 - 2 * u);
}
double bump(double u) {
  return std::sin(M_PI * std::clamp(u, 0.0, 1.0));
}

// Limbs hanging down turn forward with +x; the spine leans forward with -x.
void arms_forward(Pose& p, double degrees) {
  p.turn[kRUpper].x = p.turn[kLUpper].x = degrees;
  p.turn[kRFore].x = p.turn[kLFore].x = 8;
}

void walk_legs(Pose& p, double t, double swing, double knee) {
  const double s = std::sin(2 * M_PI * t), c = std::cos(2 * M_PI * t);
  p.turn[kRThigh].x = swing * s;
  p.turn[kLThigh].x = -swing * s;
  p.turn[kRShin].x = -knee * std::max(0.0, c);
  p.turn[kLShin].x = -knee * std::max(0.0, -c);
  p.turn[kRFoot].x = 8 * s;
  p.turn[kLFoot].x = -8 * s;
  p.rootMove.z = -4 + 4 * std::abs(s);
}

void walk_arms(Pose& p, double t, double swing, double elbow) {
  const double s = std::sin(2 * M_PI * t);
  p.turn[kRUpper].x = -swing * s;
  p.turn[kLUpper].x = swing * s;
  p.turn[kRFore].x = p.turn[kLFore].x = elbow;
}

Pose sitting() {
  Pose p;
  p.turn[kRThigh].x = p.turn[kLThigh].x = 88;
  p.turn[kRShin].x = p.turn[kLShin].x = -88;
  p.turn[kRUpper].x = p.turn[kLUpper].x = 20;
  p.turn[kRFore].x = p.turn[kLFore].x = 50;
  p.turn[kChest].x = -6;
  p.rootMove.z = -105;
  return p;
}

Pose crouching() {
  Pose p;
  p.turn[kRThigh].x = p.turn[kLThigh].x = 75;
  p.turn[kRShin].x = p.turn[kLShin].x = -120;
  p.turn[kRFoot].x = p.turn[kLFoot].x = 45;
  p.turn[kChest].x = -30;
  p.turn[kRUpper].x = p.turn[kLUpper].x = 55;
  p.rootMove = {0, -15, -85};
  return p;
}

Pose hanging(double height, double t) {
  Pose p;
  const double s = std::sin(2 * M_PI * t);
  p.rootMove.z = height;
  p.rootTurn.y = 4 * s;
  p.turn[kHead].y = 28;
  p.turn[kHead].x = 12;
  p.turn[kRUpper].y = -6;
  p.turn[kLUpper].y = 6;
  p.turn[kRThigh].x = 4 + 3 * s;
  p.turn[kLThigh].x = -2 - 3 * s;
  p.turn[kRFoot].x = p.turn[kLFoot].x = -35;
  return p;
}

Pose dying_at(double u) {
  Pose p;
  const double e = smooth(u);
  p.rootTurn.x = 88 * e;  // falls on its back
  p.rootMove = {0, -10 * e, 16 * e};
  p.turn[kRThigh].x = p.turn[kLThigh].x = 30 * bump(u);
  p.turn[kRShin].x = p.turn[kLShin].x = -40 * bump(u);
  p.turn[kRUpper].y = -50 * e;
  p.turn[kLUpper].y = 50 * e;
  p.turn[kHead].y = 25 * e;
  return p;
}

// The pose of a clip at time t (0 to 1 of a cycle; for a one-shot clip, u =
// its progress, reaching the end pose at 1).
Pose pose_of(Motion m, double t) {
  Pose p;
  const double s = std::sin(2 * M_PI * t);
  switch (m) {
    case Motion::kIdle:
      p.turn[kChest].x = 2 * s;
      p.turn[kHead].z = 6 * std::sin(2 * M_PI * t + 1);
      p.turn[kRUpper].y = 4 + 2 * s;
      p.turn[kLUpper].y = -4 - 2 * s;
      p.rootMove.z = -1.5 + 1.5 * s;
      break;
    case Motion::kIdleHurt:
      p.turn[kChest].x = -18 + 3 * s;
      p.turn[kHead].x = -10;
      p.turn[kRUpper].x = 25;
      p.turn[kRFore].x = 70;
      p.turn[kLUpper].y = -6;
      p.turn[kRThigh].x = p.turn[kLThigh].x = 10;
      p.turn[kRShin].x = p.turn[kLShin].x = -15;
      p.rootMove.z = -8;
      break;
    case Motion::kWalk:
      walk_legs(p, t, 28, 38);
      walk_arms(p, t, 22, 12);
      p.turn[kChest].z = 5 * s;
      break;
    case Motion::kWalkHurt:
      walk_legs(p, t, 20, 30);
      walk_arms(p, t, 8, 30);
      p.turn[kChest].x = -16;
      p.turn[kChest].y = 6 * s;
      break;
    case Motion::kWalkBack:
      walk_legs(p, 1 - t, 22, 30);
      walk_arms(p, 1 - t, 14, 15);
      p.turn[kChest].x = 4;
      break;
    case Motion::kRun:
      walk_legs(p, t, 45, 80);
      walk_arms(p, t, 40, 75);
      p.turn[kChest].x = -12;
      p.rootMove.z = -6 + 12 * std::abs(s);
      break;
    case Motion::kWalkAim:
      walk_legs(p, t, 24, 32);
      arms_forward(p, 80);
      p.turn[kChest].z = 3 * s;
      break;
    case Motion::kAimGun:
      arms_forward(p, 82 + 1.5 * s);
      p.turn[kLUpper].z = -14;
      p.turn[kHead].x = -4;
      break;
    case Motion::kAimCrowbar:
      p.turn[kRUpper].x = 150 + 3 * s;
      p.turn[kRFore].x = 30;
      p.turn[kLUpper].x = 40;
      p.turn[kChest].z = -12;
      break;
    case Motion::kFireGun: {
      const double r = bump(t / 0.35);
      arms_forward(p, 82 + 22 * r);
      p.turn[kLUpper].z = -14;
      p.turn[kChest].x = 6 * r;
      break;
    }
    case Motion::kFireCrowbar: {
      const double e = smooth((t - 0.2) / 0.35), back = 1 - smooth((t - 0.7) / 0.3);
      p.turn[kRUpper].x = 150 - 120 * e * back;
      p.turn[kRFore].x = 30 - 20 * e;
      p.turn[kLUpper].x = 40;
      p.turn[kChest].x = -18 * e * back;
      p.turn[kChest].z = -12 + 30 * e * back;
      break;
    }
    case Motion::kSit:
      p = sitting();
      p.turn[kHead].z = 5 * s;
      break;
    case Motion::kStandUp:
      p = mix(sitting(), Pose{}, smooth(t / 0.9));
      p.turn[kChest].x -= 25 * bump(t / 0.9);
      break;
    case Motion::kPickup: {
      const double r = bump(t);
      p.turn[kChest].x = -55 * r;
      p.turn[kHead].x = -10 * r;
      p.turn[kRUpper].x = 50 * r;
      p.turn[kRThigh].x = p.turn[kLThigh].x = 12 * r;
      p.turn[kRShin].x = p.turn[kLShin].x = -20 * r;
      p.rootMove.z = -10 * r;
      break;
    }
    case Motion::kPickupCrouch:
      p = mix(Pose{}, crouching(), bump(t));
      p.turn[kRUpper].x += 25 * bump(t);
      break;
    case Motion::kDoorOpen: {
      const double reach = smooth(t / 0.4), push = smooth((t - 0.4) / 0.3),
                   back = 1 - smooth((t - 0.8) / 0.2);
      p.turn[kRUpper].x = (60 + 25 * push) * reach * back;
      p.turn[kRFore].x = (40 - 35 * push) * reach * back;
      p.turn[kChest].x = -10 * push * back;
      p.rootMove.y = 12 * push * back;
      break;
    }
    case Motion::kJumpOver: {
      const double r = bump(t);
      p.rootMove = {0, 60 * smooth(t), 70 * r};
      p.turn[kRThigh].x = p.turn[kLThigh].x = 70 * r;
      p.turn[kRShin].x = p.turn[kLShin].x = -100 * r;
      p.turn[kRUpper].x = p.turn[kLUpper].x = 60 * r;
      p.turn[kChest].x = -20 * r;
      break;
    }
    case Motion::kHurt: {
      const double r = bump(t / 0.8);
      p.turn[kChest].x = 22 * r;
      p.turn[kHead].x = 18 * r;
      p.turn[kRUpper].y = 35 * r;
      p.turn[kLUpper].y = -35 * r;
      p.rootMove.y = -10 * r;
      break;
    }
    case Motion::kDying:
      p = dying_at(t);
      break;
    case Motion::kDead:
      p = dying_at(1);
      p.turn[kRFore].x = 4 * s;  // the last twitch fades; the body stays down
      break;
    case Motion::kAttack: {
      const double r = bump(t / 0.7);
      arms_forward(p, 100 * r);
      p.turn[kRFore].x = p.turn[kLFore].x = 10;
      p.turn[kChest].x = -28 * r;
      p.turn[kRThigh].x = 25 * r;
      p.turn[kLThigh].x = -15 * r;
      p.rootMove.y = 25 * r;
      break;
    }
    case Motion::kHanged:
      p = hanging(110, t);
      break;
    case Motion::kHangedLow:
      p = hanging(40, t);
      break;
    case Motion::kClimbDown:
      p = mix(hanging(110, 0), Pose{}, smooth(t / 0.9));
      p.turn[kRUpper].x = p.turn[kLUpper].x = 150 * bump(t / 0.6);
      break;
    case Motion::kAmbush: {
      Pose up;
      arms_forward(up, 110);
      up.turn[kChest].x = -10;
      p = mix(crouching(), up, smooth(t / 0.6));
      p.rootMove.y += 40 * smooth(t);
      break;
    }
  }
  return p;
}

// World frames of every node in a pose: the bind frame carried by the
// joints' turns down the hierarchy.
std::array<Rigid, kNodeCount> posed_frames(const Pose& pose, const std::array<Vec3, kNodeCount>& pos,
                                           const std::array<Rigid, kNodeCount>& bind) {
  std::array<Rigid, kNodeCount> motion, out;
  motion[0] = {euler(pose.rootTurn), pose.rootMove};
  for (int n = 1; n < kNodeCount; ++n)
    motion[n] = compose(motion[kParent[n]], about(euler(pose.turn[n]), pos[kParent[n]]));
  for (int n = 0; n < kNodeCount; ++n) out[n] = compose(motion[n], bind[n]);
  return out;
}

// ---- mesh ---------------------------------------------------------------------------

// Colours are cells of a 4 x 4 palette on a 16 x 16 texture.
enum Colour { kSkin, kTop, kBottom, kHair, kShoes, kMetal, kDark, kAccent };
constexpr int kTextureSide = 16, kCell = 4;

pmf_file::Texture palette(const Body& b) {
  pmf_file::Texture t{"0", kTextureSide, kTextureSide, {}};
  for (int y = 0; y < kTextureSide; ++y) {
    for (int x = 0; x < kTextureSide; ++x) {
      const int cell = (y / kCell) * (kTextureSide / kCell) + x / kCell;
      const size_t colour = cell % b.colours.size();
      const uint32_t c = b.colours[colour];
      const double glow = colour == kSkin ? b.skinGlow : 0.0;
      const uint8_t alpha = uint8_t(std::lround(255 * (1 - glow)));
      t.rgba.insert(t.rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), alpha});
    }
  }
  return t;
}

// v = 0 is the texture's top row.
void cell_uv(Colour c, float uv[2]) {
  const int per_row = kTextureSide / kCell;
  uv[0] = (float(c % per_row) + 0.5f) / per_row;
  uv[1] = (float(c / per_row) + 0.5f) / per_row;
}

// A box along the segment a -> b (extended by `ext` at both ends), of half
// widths w across and d in depth, every vertex on one bone. Faces wind
// counter-clockwise seen from outside: through the game's camera (a
// left-handed look-at, applied by a camera that flips the projection back
// upright) the sides facing the eye show clockwise, so culling
// counter-clockwise triangles, as the enemies are drawn, removes only the far
// sides.
void add_box(pmf_file::Part& part, Vec3 a, Vec3 b, double w, double d, double ext, int bone, Colour colour) {
  Vec3 ax[3];
  bone_frame(a, b, ax);
  const Vec3 lo = a - ax[0] * ext, hi = b + ax[0] * ext;
  auto corner = [&](int i) {
    return ((i & 1) ? hi : lo) + ax[1] * ((i & 2) ? w : -w) + ax[2] * ((i & 4) ? d : -d);
  };
  pmf_file::Vertex v;
  v.bones[0] = static_cast<uint8_t>(bone);
  cell_uv(colour, v.uv);
  auto put = [&](Vec3 p, Vec3 n) {
    v.position[0] = float(p.x), v.position[1] = float(p.y), v.position[2] = float(p.z);
    v.normal[0] = float(n.x), v.normal[1] = float(n.y), v.normal[2] = float(n.z);
    part.add_vertex(v);
  };
  // Each face: the axis it faces along, its sign, and its four corners.
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (int f = 0; f < 6; ++f) {
    const Vec3 n = ax[f / 2] * ((f % 2) ? 1.0 : -1.0);
    Vec3 q[4];
    for (int k = 0; k < 4; ++k) q[k] = corner(faces[f][k]);
    if (dot(cross(q[1] - q[0], q[2] - q[0]), n) < 0) std::swap(q[1], q[3]);
    put(q[0], n), put(q[1], n), put(q[2], n);
    put(q[0], n), put(q[2], n), put(q[3], n);
  }
}

int bone_of(int node) {
  return node - 1;
}  // every node but the root is a bone

void add_limb(pmf_file::Part& part, const std::array<Vec3, kNodeCount>& pos, int node, double w, double d,
              double ext, Colour c) {
  add_box(part, pos[kParent[node]], pos[node], w, d, ext, bone_of(node), c);
}

void add_head(pmf_file::Part& part, const Body& b, const std::array<Vec3, kNodeCount>& pos) {
  add_limb(part, pos, kHead, b.headW, b.headD, 4, kSkin);
  // Hair over the back and top of the head, a nose to show the front.
  add_box(part, pos[kHead] + Vec3{0, -b.headD * 0.35, -20}, pos[kHead] + Vec3{0, -b.headD * 0.35, 8},
          b.headW + 3, b.headD * 0.75, 0, bone_of(kHead), kHair);
  add_box(part, pos[kHead] + Vec3{0, b.headD, -(b.top - b.neck) * 0.55},
          pos[kHead] + Vec3{0, b.headD + 8, -(b.top - b.neck) * 0.55}, 4, 5, 0, bone_of(kHead), kAccent);
}

void add_body(pmf_file::Part& part, Character who, const Body& b, const std::array<Vec3, kNodeCount>& pos) {
  add_box(part, pos[kPelvis] + Vec3{0, 0, -24}, pos[kPelvis] + Vec3{0, 0, 14}, b.torsoW * 0.9, b.torsoD, 0,
          bone_of(kPelvis), kBottom);
  add_limb(part, pos, kChest, b.torsoW, b.torsoD, 6, kTop);
  add_limb(part, pos, kNeck, 9, 9, 4, kSkin);
  for (int side = 0; side < 2; ++side) {
    const int clav = side ? kLClav : kRClav, upper = side ? kLUpper : kRUpper;
    const int fore = side ? kLFore : kRFore, hand = side ? kLHand : kRHand;
    add_limb(part, pos, clav, b.armW, b.armW, 2, kTop);
    add_limb(part, pos, upper, b.armW, b.armW, 3, kTop);
    add_limb(part, pos, fore, b.armW * 0.9, b.armW * 0.9, 3, who == kKeeper ? kTop : kSkin);
    add_limb(part, pos, hand, b.armW * 0.8, b.armW * 0.5, 2, kSkin);
    const int thigh = side ? kLThigh : kRThigh, shin = side ? kLShin : kRShin, foot = side ? kLFoot : kRFoot;
    add_limb(part, pos, thigh, b.legW, b.legW, 4, kBottom);
    add_limb(part, pos, shin, b.legW * 0.85, b.legW * 0.85, 4, who == kDoll ? kSkin : kBottom);
    add_limb(part, pos, foot, b.legW * 0.7, b.legW * 0.5, 4, kShoes);
  }
  if (who == kDoll || who == kKeeper) {
    // A skirt (the doll's dress, the keeper's coat tails) on the pelvis.
    const double len = who == kDoll ? 80 : 130;
    add_box(part, pos[kPelvis] + Vec3{0, 0, -len}, pos[kPelvis], b.torsoW * 1.1, b.torsoD * 1.2, 0,
            bone_of(kPelvis), who == kDoll ? kTop : kBottom);
  }
}

// The player's hand-held things, on the right hand's bone.
void add_items(pmf_file::Model& m, const std::array<Vec3, kNodeCount>& pos) {
  const Vec3 hand = pos[kRHand];
  const int bone = bone_of(kRHand);
  pmf_file::Part crowbar, gun, camera;
  add_box(crowbar, hand + Vec3{0, 6, 30}, hand + Vec3{0, 14, -95}, 3, 3, 0, bone, kMetal);
  add_box(crowbar, hand + Vec3{0, 14, -95}, hand + Vec3{0, 30, -100}, 3, 3, 0, bone, kMetal);
  add_box(gun, hand + Vec3{0, 2, -4}, hand + Vec3{0, 4, 14}, 4, 5, 0, bone, kDark);
  add_box(gun, hand + Vec3{0, 4, 14}, hand + Vec3{0, 34, 14}, 4, 4, 0, bone, kDark);
  add_box(camera, hand + Vec3{0, 6, -2}, hand + Vec3{0, 18, -2}, 16, 10, 0, bone, kDark);
  add_box(camera, hand + Vec3{0, 18, -2}, hand + Vec3{0, 26, -2}, 6, 6, 0, bone, kMetal);
  for (pmf_file::Part* p : {&crowbar, &gun, &camera}) {
    p->texture = "0";
    m.parts.push_back(std::move(*p));
  }
}

// ---- clips -------------------------------------------------------------------------

constexpr int kCycleKeys = 8, kOnceKeys = 7;
// One-shot clips reach their end pose here; the game's objects end them at
// 0.9 or 0.95 of the clip.
constexpr int kOnceEnd = 950;

pmf_file::Clip make_clip(const ClipEntry& e, const std::array<Vec3, kNodeCount>& pos,
                         const std::array<Rigid, kNodeCount>& bind, const Rigid& facing) {
  pmf_file::Clip c;
  c.name = e.name;
  c.loop = e.loop ? 1 : 0;
  c.play_time = e.play_ms;
  c.interpolation = 1;
  c.sample_frame_multiplier = 1;
  const int keys = e.loop ? kCycleKeys : kOnceKeys;
  for (int k = 0; k < keys; ++k) {
    const int thousandths = e.loop ? k * 1000 / keys : k * kOnceEnd / (keys - 1);
    const double t = e.loop ? double(k) / keys : double(k) / (keys - 1);
    const std::array<Rigid, kNodeCount> frames = posed_frames(pose_of(e.motion, t), pos, bind);
    pmf_file::Keyframe key;
    key.time = pmf_file::keyframe_time(thousandths);
    for (const Rigid& f : frames) key.nodes.push_back(to_dq(compose(facing, f)));
    c.keyframes.push_back(std::move(key));
  }
  return c;
}

// What the runtime's reader and rig keep of a file beyond its layout: bones
// of nonzero length, bind frames already aimed along their bones (x along the
// bone, right-handed), bone indices within the rig, clips of the table.
std::string check_character(const pmf_file::Model& m, Character who) {
  if (static_cast<int>(m.parts.size()) != kFiles[who].parts) return "unexpected part count";
  if (static_cast<int>(m.textures.size()) != kFiles[who].textures) return "unexpected texture count";
  if (m.nodes.size() != kNodeCount || m.nodes[0].bone) return "the rig is not the character rig";
  auto position = [](const pmf_file::DQ& q) {
    const Quat r{q[0], q[1], q[2], q[3]}, d{q[4], q[5], q[6], q[7]};
    const Quat t = mul(d, conj(r));
    return Vec3{2 * t.x, 2 * t.y, 2 * t.z};
  };
  for (int n = 1; n < kNodeCount; ++n) {
    const pmf_file::DQ& q = m.nodes[n].dq;
    const Vec3 along = position(q) - position(m.nodes[m.nodes[n].parent].dq);
    if (!m.nodes[n].bone || dot(along, along) < 1)
      return "node " + std::to_string(n) + " is no bone of length";
    const Quat r{q[0], q[1], q[2], q[3]};
    const Vec3 x = rotate(r, {1, 0, 0}), y = rotate(r, {0, 1, 0}), z = rotate(r, {0, 0, 1});
    if (dot(x, unit(along)) < 0.9999 || dot(cross(z, x), y) < 0.9999)
      return "node " + std::to_string(n) + ": bind frame not aimed along its bone";
  }
  int expected = 0;
  for (const ClipEntry& e : kClips) {
    if (!carries(e, who)) continue;
    if (expected >= static_cast<int>(m.clips.size()) || m.clips[expected].name != e.name)
      return std::string("clip \"") + e.name + "\" missing";
    ++expected;
  }
  if (expected != static_cast<int>(m.clips.size())) return "clips beyond the table";
  return pmf_file::check_model(m);
}

}  // namespace

pmf_file::Model build_character(Character who) {
  const Body& b = kBodies[who];
  const std::array<Vec3, kNodeCount> pos = joint_positions(b);
  const std::array<Rigid, kNodeCount> bind = bind_frames(pos);
  // The monsters face +x: the character, built facing +y, turned by -90
  // degrees about z.
  const Rigid facing{who == kPlayer ? Quat{} : axis_angle({0, 0, 1}, -90), {}};

  pmf_file::Model m;
  m.textures.push_back(palette(b));
  pmf_file::Part head, body;
  add_head(head, b, pos);
  add_body(body, who, b, pos);
  head.texture = body.texture = "0";
  m.parts.push_back(std::move(head));
  if (who == kPlayer) add_items(m, pos);
  m.parts.push_back(std::move(body));
  for (pmf_file::Part& part : m.parts) {
    for (std::size_t at = 0; at < part.mesh.size(); at += pmf_file::kVertexBytes) {
      for (int field = 0; field < 2; ++field) {
        float f[3];
        std::memcpy(f, &part.mesh[at + 12 * field], 12);
        const Vec3 v = rotate(facing.r, {f[0], f[1], f[2]});
        f[0] = float(v.x), f[1] = float(v.y), f[2] = float(v.z);
        std::memcpy(&part.mesh[at + 12 * field], f, 12);
      }
    }
  }
  for (int n = 0; n < kNodeCount; ++n) {
    pmf_file::Node node;
    node.dq = to_dq(compose(facing, bind[n]));
    node.parent = static_cast<uint32_t>(kParent[n]);
    node.bone = n > 0;
    m.nodes.push_back(node);
  }
  for (const ClipEntry& e : kClips)
    if (carries(e, who)) m.clips.push_back(make_clip(e, pos, bind, facing));
  return m;
}

bool write_characters(const std::string& dir, std::string* error) {
  for (int i = 0; i < kCharacterCount; ++i) {
    const Character who = static_cast<Character>(i);
    const std::string path = dir + "/" + kFiles[i].file;
    auto fail = [&](const std::string& why) {
      *error = path + ": " + why;
      return false;
    };
    const pmf_file::Model m = build_character(who);
    if (std::string why = check_character(m, who); !why.empty()) return fail(why);
    if (!pmf_file::write_model_file(m, path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    pmf_file::Model back;
    std::string why;
    if (!pmf_file::read_model(bytes, &back, &why)) return fail("does not read back: " + why);
    if (why = check_character(back, who); !why.empty()) return fail("read back: " + why);
  }
  return true;
}

}  // namespace characters
