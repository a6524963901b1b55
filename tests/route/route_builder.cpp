#include "route/route_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "input/input_recorder.h"
#include "input/io_state.h"

namespace route {

namespace {

int32_t Pack(int x, int y) {
  return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x & 0xffff));
}
int UnpackX(int32_t p) {
  return p & 0xffff;
}
int UnpackY(int32_t p) {
  return static_cast<int>(static_cast<uint32_t>(p) >> 16);
}

}  // namespace

Route::Route(int width, int height) : width_(width), height_(height) {}

bool Route::Refuse(const std::string& why) {
  error_ = why;
  return false;
}

bool Route::CheckFrames(int64_t start, int64_t frames) {
  if (start < 0) return Refuse("a segment starts before frame 0 (" + std::to_string(start) + ")");
  if (frames <= 0) return Refuse("a segment at frame " + std::to_string(start) + " has no frames");
  if (start > kMostFrames - frames)
    return Refuse("a segment at frame " + std::to_string(start) + " ends past the longest route");
  return true;
}

bool Route::CheckPoint(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    return Refuse("the point (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the window");
  return true;
}

bool Route::Add(int channel, Span span, const char* what) {
  std::vector<Span>& spans = channels_[channel];
  auto at = std::lower_bound(spans.begin(), spans.end(), span.start,
                             [](const Span& s, int64_t start) { return s.start < start; });
  const bool clashNext = at != spans.end() && at->start < span.end;
  const bool clashPrevious = at != spans.begin() && std::prev(at)->end > span.start;
  if (clashNext || clashPrevious) {
    const Span& other = clashNext ? *at : *std::prev(at);
    return Refuse(std::string(what) + " at frames " + std::to_string(span.start) + ".." +
                  std::to_string(span.end - 1) + " overlaps frames " + std::to_string(other.start) + ".." +
                  std::to_string(other.end - 1));
  }
  spans.insert(at, span);
  length_ = std::max(length_, span.end);
  error_.clear();
  return true;
}

const Route::Span* Route::At(int channel, int64_t f) const {
  auto c = channels_.find(channel);
  if (c == channels_.end()) return nullptr;
  const std::vector<Span>& spans = c->second;
  auto at =
      std::upper_bound(spans.begin(), spans.end(), f, [](int64_t v, const Span& s) { return v < s.start; });
  if (at == spans.begin()) return nullptr;
  --at;
  return f < at->end ? &*at : nullptr;
}

bool Route::Hold(int64_t start, int64_t frames, int key) {
  if (!CheckFrames(start, frames)) return false;
  if (key < 2 || key > 255) return Refuse("the key " + std::to_string(key) + " is not a key code");
  return Add(key, {start, start + frames, 1, 1}, ("key " + std::to_string(key)).c_str());
}

bool Route::Pulse(int64_t start, int64_t frames, int key) {
  if (!CheckFrames(start, frames)) return false;
  if (key < 2 || key > 255) return Refuse("the key " + std::to_string(key) + " is not a key code");
  return Add(key, {start, start + frames, 1, 2}, ("key " + std::to_string(key)).c_str());
}

bool Route::Look(int64_t start, int64_t frames, int dx, int dy) {
  if (!CheckFrames(start, frames) || !CheckPoint(CentreX() + dx, CentreY() + dy)) return false;
  return Add(kMouseChannel, {start, start + frames, Pack(CentreX() + dx, CentreY() + dy), 1}, "the mouse");
}

bool Route::Click(int64_t frame, int x, int y, int button) {
  if (!CheckFrames(frame, 3) || !CheckPoint(x, y)) return false;
  if (button < 1 || button > IO_BUTTON_COUNT)
    return Refuse("the button " + std::to_string(button) + " is not 1..5");
  // Both channels are checked before either is taken: a refused click adds
  // nothing.
  Route trial = *this;
  if (!trial.Add(kMouseChannel, {frame, frame + 3, Pack(x, y), 1}, "the mouse") ||
      !trial.Add(kButtonChannel + button, {frame + 1, frame + 2, 1, 1}, "the button"))
    return Refuse(trial.error_);
  *this = std::move(trial);
  return true;
}

bool Route::Press(int64_t start, int64_t frames, int button) {
  if (!CheckFrames(start, frames)) return false;
  if (button < 1 || button > IO_BUTTON_COUNT)
    return Refuse("the button " + std::to_string(button) + " is not 1..5");
  return Add(kButtonChannel + button, {start, start + frames, 1, 1}, "the button");
}

bool Route::Wheel(int64_t frame, int direction) {
  if (!CheckFrames(frame, 1)) return false;
  if (direction != 1 && direction != -1) return Refuse("the wheel turns +1 or -1");
  return Add(kWheelChannel, {frame, frame + 1, direction, 1}, "the wheel");
}

std::vector<uint8_t> Route::Records(int64_t frames) const {
  if (frames < 0) frames = length_;
  std::vector<uint8_t> out(static_cast<size_t>(frames) * kFileRecordSize);
  // The record is the runner's own image of its frame state, packed by the
  // recorder itself; the state is this call's own, since a test may build
  // two routes at once (the route offscreen and in an X window), and a
  // shared state would mix their frames.
  const auto state = std::make_unique<IOState>();
  IOState& s = *state;
  std::memset(&s, 0, sizeof s);
  bool wasDown[IO_KEY_COUNT] = {}, buttonWasDown[IO_BUTTON_COUNT + 1] = {};
  for (int64_t f = 0; f < frames; ++f) {
    for (int k = 0; k < IO_KEY_COUNT; ++k) {
      const Span* span = At(k, f);
      const bool down = span && (f - span->start) % span->every == 0;
      s.keyDown[k] = down;
      s.keyPressed[k] = down && !wasDown[k];
      s.keyReleased[k] = !down && wasDown[k];
      if (s.keyPressed[k]) s.lastKey = s.currentKey = k;
      if (s.keyReleased[k] && s.currentKey == k) s.currentKey = 0;
      wasDown[k] = down;
    }
    s.currentButton[0] = 0;
    for (int b = 1; b <= IO_BUTTON_COUNT; ++b) {
      const bool down = At(kButtonChannel + b, f) != nullptr;
      const int32_t i = IO_ButtonIndex(0, b);
      s.buttonDown[i] = down;
      s.buttonPressed[i] = down && !buttonWasDown[b];
      s.buttonReleased[i] = !down && buttonWasDown[b];
      if (s.buttonPressed[i]) s.lastButton[0] = b;
      if (down) s.currentButton[0] = b;
      buttonWasDown[b] = down;
    }
    const Span* wheel = At(kWheelChannel, f);
    s.wheelUp[0] = wheel && wheel->value > 0;
    s.wheelDown[0] = wheel && wheel->value < 0;
    const Span* mouse = At(kMouseChannel, f);
    s.mouseX = mouse ? UnpackX(mouse->value) : CentreX();
    s.mouseY = mouse ? UnpackY(mouse->value) : CentreY();
    s.cursorScreenX = s.mouseX;
    s.cursorScreenY = s.mouseY;
    Recorder_PackFileRecord(s, out.data() + static_cast<size_t>(f) * kFileRecordSize);
  }
  return out;
}

bool Route::Write(const std::string& path, int64_t frames) const {
  const std::vector<uint8_t> bytes = Records(frames);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && whole;
}

}  // namespace route
