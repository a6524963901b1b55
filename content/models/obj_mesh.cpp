#include "models/obj_mesh.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace props {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The scene culls clockwise triangles (as the camera shows them). The
// reader's swap of y and z mirrors the mesh, and the game's camera shows
// the room's outward sides clockwise, so the two turns cancel: corners
// counter-clockwise from outside in the file's axes are the ones that stay.
constexpr bool kReverseCorners = false;

V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Unit(V3 a) {
  const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}

// Four fixed decimals, never an exponent, and no "-0.0000".
std::string Number(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.4f", v);
  if (std::string(text) == "-0.0000") return "0.0000";
  return text;
}

// Indexes of the lines written so far, by their text.
class Pool {
 public:
  explicit Pool(const char* keyword) : keyword_(keyword) {}
  int Index(const std::string& values, std::ostringstream& out) {
    auto [it, added] = index_.try_emplace(values, static_cast<int>(index_.size()) + 1);
    if (added) out << keyword_ << ' ' << values << '\n';
    return it->second;
  }

 private:
  const char* keyword_;
  std::map<std::string, int> index_;
};

bool IsNumber(const std::string& s) {
  size_t k = s.size() > 1 && s[0] == '-' ? 1 : 0;
  const size_t digits = k;
  while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
  if (k == digits) return false;
  if (k == s.size()) return true;
  if (s[k] != '.') return false;
  const size_t fraction = ++k;
  while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
  return k == s.size() && k > fraction;
}

bool IsIndex(const std::string& s, int limit) {
  if (s.empty() || s.size() > 9 || s[0] == '0') return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return std::stoi(s) <= limit;
}

std::vector<std::string> Split(const std::string& s, char at) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == at) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

}  // namespace

void Mesh::Triangle(V3 a, V3 b, V3 c, V3 normal, double ua, double ta, double ub, double tb, double uc,
                    double tc) {
  const V3 n = Unit(normal);
  corners_.push_back({a, n, ua, ta});
  corners_.push_back({b, n, ub, tb});
  corners_.push_back({c, n, uc, tc});
}

void Mesh::Quad(V3 a, V3 b, V3 c, V3 d, UvRect uv) {
  const V3 n = Cross(d - a, b - a);
  Triangle(a, d, c, n, uv.u0, uv.t0, uv.u0, uv.t1, uv.u1, uv.t1);
  Triangle(a, c, b, n, uv.u0, uv.t0, uv.u1, uv.t1, uv.u1, uv.t0);
}

void Mesh::Box(V3 lo, V3 hi, UvRect uv, uint8_t sides) {
  // Corner k: bit 0 x, bit 1 y, bit 2 z.
  auto at = [&](int k) { return V3{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z}; };
  // Each side's corners as seen from outside: top-left, top-right,
  // bottom-right, bottom-left.
  struct Face {
    Side side;
    int k[4];
  };
  static constexpr Face kFaces[] = {{kFront, {6, 7, 5, 4}}, {kBack, {3, 2, 0, 1}}, {kRight, {7, 3, 1, 5}},
                                    {kLeft, {2, 6, 4, 0}},  {kTop, {2, 3, 7, 6}},  {kBottom, {4, 5, 1, 0}}};
  for (const Face& f : kFaces)
    if (sides & f.side) Quad(at(f.k[0]), at(f.k[1]), at(f.k[2]), at(f.k[3]), uv);
}

void Mesh::InwardBox(V3 lo, V3 hi, UvRect uv) {
  const size_t from = corners_.size();
  Box(lo, hi, uv);
  for (size_t k = from; k < corners_.size(); k += 3) {
    std::swap(corners_[k + 1], corners_[k + 2]);
    for (size_t j = k; j < k + 3; ++j) corners_[j].n = corners_[j].n * -1;
  }
}

void Mesh::Prism(const V3 bottom[4], const V3 top[4], UvRect uv) {
  // Corners go around counter-clockwise seen from above: the top's quad
  // faces up, the bottom's down, and each side out.
  Quad(top[3], top[2], top[1], top[0], uv);
  Quad(bottom[0], bottom[1], bottom[2], bottom[3], uv);
  for (int k = 0; k < 4; ++k) {
    const int j = (k + 1) % 4;
    Quad(top[k], top[j], bottom[j], bottom[k], uv);
  }
}

void Mesh::Cylinder(V3 base, double radius, double height, int sides, UvRect uv, bool caps) {
  auto rim = [&](int k, double y) {
    const double a = 2 * kPi * k / sides;
    return V3{base.x + radius * std::cos(a), base.y + y, base.z - radius * std::sin(a)};
  };
  const double du = (uv.u1 - uv.u0) / sides;
  for (int k = 0; k < sides; ++k) {
    const V3 a = rim(k, 0), b = rim(k + 1, 0), c = rim(k + 1, height), d = rim(k, height);
    const V3 na = a - base, nb = b - base;
    const double u0 = uv.u0 + du * k, u1 = u0 + du;
    corners_.push_back({d, Unit({na.x, 0, na.z}), u0, uv.t0});
    corners_.push_back({a, Unit({na.x, 0, na.z}), u0, uv.t1});
    corners_.push_back({b, Unit({nb.x, 0, nb.z}), u1, uv.t1});
    corners_.push_back({d, Unit({na.x, 0, na.z}), u0, uv.t0});
    corners_.push_back({b, Unit({nb.x, 0, nb.z}), u1, uv.t1});
    corners_.push_back({c, Unit({nb.x, 0, nb.z}), u1, uv.t0});
    if (!caps) continue;
    const V3 top = base + V3{0, height, 0};
    const double cu = (uv.u0 + uv.u1) / 2, ct = (uv.t0 + uv.t1) / 2;
    Triangle(top, d, c, {0, 1, 0}, cu, ct, uv.u0, uv.t0, uv.u1, uv.t0);
    Triangle(base, b, a, {0, -1, 0}, cu, ct, uv.u1, uv.t1, uv.u0, uv.t1);
  }
}

void Mesh::CylinderX(V3 start, double radius, double length, int sides, UvRect uv) {
  // An upright one laid down: y becomes -x about the start point.
  LayDown(start, radius, length, sides, uv, [](V3 v) { return V3{v.y, -v.x, v.z}; });
}

void Mesh::CylinderZ(V3 start, double radius, double length, int sides, UvRect uv) {
  LayDown(start, radius, length, sides, uv, [](V3 v) { return V3{v.x, -v.z, v.y}; });
}

void Mesh::LayDown(V3 start, double radius, double length, int sides, UvRect uv, V3 (*turn)(V3)) {
  const size_t from = corners_.size();
  Cylinder({0, 0, 0}, radius, length, sides, uv);
  for (size_t k = from; k < corners_.size(); ++k) {
    corners_[k].p = turn(corners_[k].p) + start;
    corners_[k].n = turn(corners_[k].n);
  }
}

void Mesh::Sphere(V3 centre, double radius, int rings, int segments, UvRect uv) {
  auto at = [&](int ring, int seg) {
    const double polar = kPi * ring / rings, a = 2 * kPi * seg / segments;
    return V3{std::sin(polar) * std::cos(a), std::cos(polar), -std::sin(polar) * std::sin(a)};
  };
  auto u = [&](int seg) { return uv.u0 + (uv.u1 - uv.u0) * seg / segments; };
  auto t = [&](int ring) { return uv.t0 + (uv.t1 - uv.t0) * ring / rings; };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const V3 a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
      auto corner = [&](V3 n, int ring, int seg) {
        corners_.push_back({centre + n * radius, n, u(seg), t(ring)});
      };
      if (r > 0) corner(a, r, s), corner(b, r + 1, s), corner(d, r, s + 1);
      if (r + 1 < rings) corner(d, r, s + 1), corner(b, r + 1, s), corner(c, r + 1, s + 1);
    }
}

void Mesh::TurnY(V3 pivot, double degrees, size_t fromTriangle) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  auto turn = [&](V3 v) { return V3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c}; };
  for (size_t k = fromTriangle * 3; k < corners_.size(); ++k) {
    corners_[k].p = turn(corners_[k].p - pivot) + pivot;
    corners_[k].n = turn(corners_[k].n);
  }
}

Bounds Mesh::Extent() const {
  Bounds b;
  for (const Corner& c : corners_) {
    b.min = {std::min(b.min.x, c.p.x), std::min(b.min.y, c.p.y), std::min(b.min.z, c.p.z)};
    b.max = {std::max(b.max.x, c.p.x), std::max(b.max.y, c.p.y), std::max(b.max.z, c.p.z)};
  }
  return b;
}

std::string Mesh::Text(const std::string& title) const {
  std::ostringstream head, faces;
  head << "# " << title << '\n';
  Pool positions("v"), coords("vt"), normals("vn");
  for (size_t k = 0; k < corners_.size(); k += 3) {
    faces << 'f';
    for (size_t j = 0; j < 3; ++j) {
      const Corner& c = corners_[k + (kReverseCorners ? (3 - j) % 3 : j)];
      const int p = positions.Index(Number(c.p.x) + ' ' + Number(c.p.y) + ' ' + Number(c.p.z), head);
      const int t = coords.Index(Number(c.u) + ' ' + Number(1 - c.t), head);
      const int n = normals.Index(Number(c.n.x) + ' ' + Number(c.n.y) + ' ' + Number(c.n.z), head);
      faces << ' ' << p << '/' << t << '/' << n;
    }
    faces << '\n';
  }
  return head.str() + faces.str();
}

bool Obj_Check(const std::string& text, std::string* error) {
  int counts[3] = {0, 0, 0};  // positions, texture coordinates, normals
  int number = 0;
  std::istringstream in(text);
  auto fail = [&](const std::string& why) {
    return *error = "line " + std::to_string(number) + ": " + why, false;
  };
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find('\t') != std::string::npos || line.find('\r') != std::string::npos)
      return fail("a tab or carriage return");
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> terms = Split(line, ' ');
    const std::string& key = terms[0];
    const int kind = key == "v" ? 0 : key == "vt" ? 1 : key == "vn" ? 2 : key == "f" ? 3 : -1;
    if (kind < 0) return fail("\"" + key + "\" is not a line the reader takes");
    const size_t wanted = kind == 1 ? 3 : 4;
    if (terms.size() != wanted)
      return fail("\"" + key + "\" wants " + std::to_string(wanted - 1) + " terms, one space apart");
    for (size_t k = 1; k < terms.size(); ++k) {
      if (kind < 3) {
        if (!IsNumber(terms[k])) return fail("\"" + terms[k] + "\" is not a plain decimal number");
        continue;
      }
      const std::vector<std::string> parts = Split(terms[k], '/');
      if (parts.size() != 3) return fail("corner \"" + terms[k] + "\" is not position/texture/normal");
      for (int p = 0; p < 3; ++p)
        if (!IsIndex(parts[p], counts[p]))
          return fail("corner \"" + terms[k] + "\" names no element read before it");
    }
    if (kind < 3) ++counts[kind];
  }
  return true;
}

}  // namespace props
