#include "game/e2e/frame_check.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

FrameBox Cut(const FrameImage& f, FrameBox b) {
  b.x0 = std::clamp(b.x0, 0, f.width);
  b.x1 = std::clamp(b.x1, b.x0, f.width);
  b.y0 = std::clamp(b.y0, 0, f.height);
  b.y1 = std::clamp(b.y1, b.y0, f.height);
  return b;
}

Rgb At(const FrameImage& f, int x, int y) {
  const uint8_t* p = &f.rgba[(static_cast<size_t>(y) * f.width + x) * 4];
  return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

double Luma(const Rgb& c) {
  return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

double Linear(double channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const Rgb& c) {
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

struct Lab {
  double l = 0, a = 0, b = 0;
};

// sRGB to CIELAB under D65.
Lab ToLab(const Rgb& c) {
  const double r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double DeltaE(const Lab& p, const Lab& q) {
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

uint32_t Packed(const Rgb& c) {
  auto ch = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

}  // namespace

double FrameCheck_MeanLuma(const FrameImage& frame, FrameBox box) {
  const FrameBox b = Cut(frame, box);
  double sum = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) sum += Luma(At(frame, x, y));
  const double n = static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0);
  return n > 0 ? sum / n : 0;
}

double FrameCheck_SkyOnlyShare(const std::vector<float>& depth, int width, FrameBox box) {
  if (width <= 0) return 0;
  const FrameImage shape{width, static_cast<int>(depth.size() / static_cast<size_t>(width)), {}};
  const FrameBox b = Cut(shape, box);
  size_t sky = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) sky += depth[static_cast<size_t>(y) * width + x] >= 1.0f ? 1 : 0;
  const double n = static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0);
  return n > 0 ? static_cast<double>(sky) / n : 0;
}

TextContrast FrameCheck_TextContrast(const FrameImage& frame, FrameBox box) {
  const FrameBox b = Cut(frame, box);
  std::vector<Rgb> pixels;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) pixels.push_back(At(frame, x, y));
  TextContrast out;
  if (pixels.empty()) return out;
  // The background: the median of each channel (text is the smaller part).
  auto median = [&pixels](double Rgb::*channel) {
    std::vector<double> v;
    v.reserve(pixels.size());
    for (const Rgb& p : pixels) v.push_back(p.*channel);
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const Rgb background{median(&Rgb::r), median(&Rgb::g), median(&Rgb::b)};
  const Lab backgroundLab = ToLab(background);
  // The text: the 2% farthest from the background, the cores of the glyphs.
  std::vector<std::pair<double, size_t>> far;
  far.reserve(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) far.emplace_back(DeltaE(ToLab(pixels[i]), backgroundLab), i);
  const size_t take = std::max<size_t>(4, pixels.size() / 50);
  const size_t n = std::min(take, far.size());
  std::partial_sort(far.begin(), far.begin() + static_cast<long>(n), far.end(),
                    [](const auto& p, const auto& q) { return p.first > q.first; });
  Rgb text;
  for (size_t k = 0; k < n; ++k) {
    text.r += pixels[far[k].second].r / static_cast<double>(n);
    text.g += pixels[far[k].second].g / static_cast<double>(n);
    text.b += pixels[far[k].second].b / static_cast<double>(n);
  }
  const double lt = RelativeLuminance(text), lb = RelativeLuminance(background);
  out.ratio = (std::max(lt, lb) + 0.05) / (std::min(lt, lb) + 0.05);
  out.delta = DeltaE(ToLab(text), backgroundLab);
  out.text = Packed(text);
  out.background = Packed(background);
  return out;
}

bool FrameCheck_Legible(const TextContrast& c) {
  return c.ratio >= 4.5 || c.delta >= 60;
}

double FrameCheck_CellEdges(const FrameImage& frame, FrameBox box, int columns, int rows, double step) {
  const FrameBox b = Cut(frame, box);
  if (columns <= 1 || rows <= 1 || b.x1 - b.x0 < columns || b.y1 - b.y0 < rows) return 0;
  std::vector<double> means;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const FrameBox cell{b.x0 + (b.x1 - b.x0) * c / columns, b.y0 + (b.y1 - b.y0) * r / rows,
                          b.x0 + (b.x1 - b.x0) * (c + 1) / columns, b.y0 + (b.y1 - b.y0) * (r + 1) / rows};
      means.push_back(FrameCheck_MeanLuma(frame, cell));
    }
  int pairs = 0, edges = 0;
  auto at = [&](int c, int r) { return means[static_cast<size_t>(r) * columns + c]; };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      if (c + 1 < columns) {
        ++pairs;
        edges += std::fabs(at(c, r) - at(c + 1, r)) >= step ? 1 : 0;
      }
      if (r + 1 < rows) {
        ++pairs;
        edges += std::fabs(at(c, r) - at(c, r + 1)) >= step ? 1 : 0;
      }
    }
  return static_cast<double>(edges) / pairs;
}

FigureSeen FrameCheck_Figure(const FrameImage& frame, const std::vector<uint8_t>& alone, int margin) {
  FigureSeen out;
  const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
  if (alone.size() != pixels * 4 || frame.rgba.size() != pixels * 4) return out;
  int x0 = frame.width, y0 = frame.height, x1 = 0, y1 = 0;
  double inside = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const size_t i = (static_cast<size_t>(y) * frame.width + x) * 4;
      if (alone[i + 3] == 0) continue;
      ++out.expected;
      bool same = true;
      for (size_t c = 0; c < 3; ++c) same = same && std::abs(alone[i + c] - frame.rgba[i + c]) <= 24;
      out.shown += same ? 1 : 0;
      inside += Luma(At(frame, x, y));
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
    }
  if (out.expected == 0) return out;
  out.box = {x0, y0, x1, y1};
  out.inside = inside / out.expected;
  const FrameBox ring = Cut(frame, {x0 - margin, y0 - margin, x1 + margin, y1 + margin});
  double around = 0;
  int counted = 0;
  for (int y = ring.y0; y < ring.y1; ++y)
    for (int x = ring.x0; x < ring.x1; ++x) {
      const bool inBox = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (inBox && alone[(static_cast<size_t>(y) * frame.width + x) * 4 + 3] != 0) continue;
      around += Luma(At(frame, x, y));
      ++counted;
    }
  out.around = counted > 0 ? around / counted : 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (alone[(static_cast<size_t>(y) * frame.width + x) * 4 + 3] != 0 &&
          std::fabs(Luma(At(frame, x, y)) - out.around) >= 24)
        ++out.standing;
  return out;
}
