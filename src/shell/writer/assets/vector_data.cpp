#include "shell/writer/assets/vector_data.h"

#include <cstring>

namespace datafile {

namespace {

class Words {
 public:
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void Bytes(const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
  void Pad() {
    while (out.size() % 4 != 0) out.push_back(0);
  }
  void Matrix(const VectorMatrixDef& m) {
    for (float v : {m.a, m.b, m.tx, m.c, m.d, m.ty, 0.0f, 0.0f, 1.0f}) F32(v);
  }
  void Points(const std::vector<VectorXY>& points) {
    for (const VectorXY& p : points) {
      F32(p[0]);
      F32(p[1]);
    }
  }
  void Indices(const std::vector<int32_t>& list) {
    for (int32_t i : list) I32(i);
  }
  // Pixel bounds in twentieths.
  void Bounds(const std::array<float, 4>& b) {
    for (float v : b) F32(v * 20);
  }

  std::vector<uint8_t> out;
};

void Fill(Words& w, int32_t version, const VectorFillDef& f) {
  w.I32(f.kind);
  if (f.kind == 1) {
    w.U32(f.colour);
  } else if (f.kind == 2) {
    w.I32(f.type);
    if (version >= 8) w.I32(f.tpeIndex);
    w.Matrix(f.matrix);
    w.I32(static_cast<int32_t>(f.stops.size()));
    for (const auto& [ratio, colour] : f.stops) {
      w.I32(ratio);
      w.U32(colour);
    }
  } else if (f.kind == 3) {
    w.I32(f.type);
    w.I32(f.bitmapId);
    w.Matrix(f.matrix);
  }
}

void Subshape(Words& w, int32_t version, const VectorSubshapeDef& s) {
  w.I32(s.word0);
  w.I32(s.fillStyle);
  w.I32(s.lineStyle);
  const auto n = [](size_t size) { return static_cast<int32_t>(size); };
  for (int32_t c : {n(s.v.size()), n(s.e.size() / 2), n(s.t.size() / 3), n(s.v2.size()), n(s.t2.size() / 3)})
    w.I32(c);
  if (version >= 5) {
    w.I32(n(s.ae.size() / 2));
    w.I32(n(s.av.size()));
  }
  if (version >= 6) {
    w.I32(n(s.be.size() / 2));
    w.I32(n(s.bv.size()));
  }
  w.Points(s.v);
  w.Indices(s.e);
  w.Indices(s.t);
  w.Points(s.v2);
  w.Indices(s.t2);
  if (version >= 5) {
    w.Indices(s.ae);
    w.Points(s.av);
  }
  if (version >= 6) {
    w.Indices(s.be);
    w.Points(s.bv);
  }
}

void Object(Words& w, int32_t version, const VectorObjectDef& o) {
  w.I32(o.kind);
  w.I32(o.id);
  if (o.kind == 1) {
    for (int32_t v : o.words) w.I32(v);
    w.I32(static_cast<int32_t>(o.groups.size()));
    for (const VectorGroupDef& g : o.groups) {
      w.I32(static_cast<int32_t>(g.fills.size()));
      w.I32(static_cast<int32_t>(g.lineColours.size()));
      w.I32(static_cast<int32_t>(g.subshapes.size()));
      for (const VectorFillDef& f : g.fills) Fill(w, version, f);
      for (uint32_t c : g.lineColours) w.U32(c);
      for (const VectorSubshapeDef& s : g.subshapes) Subshape(w, version, s);
    }
  } else if (o.kind == 2) {
    w.I32(o.bitmapKind);
    w.I32(o.width);
    w.I32(o.height);
    if (version >= 8) {
      w.I32(o.tpeIndex);
      return;
    }
    w.I32(static_cast<int32_t>(o.data.size()));
    w.I32(static_cast<int32_t>(o.alpha.size()));
    w.I32(static_cast<int32_t>(o.palette.size()));
    w.Bytes(o.data);
    w.Bytes(o.alpha);
    w.Bytes(o.palette);
    w.Pad();
  }
}

void Instance(Words& w, const VectorInstanceDef& in) {
  for (int32_t v : {in.shown, in.object, in.depth, in.clipDepth}) w.I32(v);
  // Colour groups hold blue, green, red, alpha.
  for (const auto* c : {&in.multiplier, &in.offset}) {
    for (int i : {2, 1, 0, 3}) w.I32((*c)[static_cast<size_t>(i)]);
  }
  w.Bounds(in.bounds);
  w.Matrix(in.matrix);
}

}  // namespace

std::vector<uint8_t> VectorShapeBytes(const VectorShapeDef& shape) {
  Words w;
  const int32_t tables = static_cast<int32_t>(shape.jpegTables.size());
  if (shape.version == 4) {
    w.I32(tables);
  } else {
    w.U32(static_cast<uint32_t>(tables) | 0x80000000u);
    w.I32(shape.version);
  }
  w.Bytes(shape.jpegTables);
  w.Pad();
  w.I32(static_cast<int32_t>(shape.objects.size()));
  for (const VectorObjectDef& o : shape.objects) Object(w, shape.version, o);
  w.I32(shape.timelineWord);
  w.I32(static_cast<int32_t>(shape.frames.size()));
  w.Bounds(shape.bounds);
  w.I32(static_cast<int32_t>(shape.masks.size()));
  w.I32(shape.maskWidth);
  w.I32(shape.maskHeight);
  for (const VectorFrameDef& f : shape.frames) {
    w.I32(static_cast<int32_t>(f.instances.size()));
    w.Bounds(f.bounds);
    for (const VectorInstanceDef& in : f.instances) Instance(w, in);
  }
  for (const std::vector<uint8_t>& m : shape.masks) {
    w.I32(static_cast<int32_t>(m.size()));
    w.Bytes(m);
    w.Pad();
  }
  return std::move(w.out);
}

}  // namespace datafile
