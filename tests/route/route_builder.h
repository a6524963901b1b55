#pragma once
// Builds the input file the runner plays with -playback: one frame record a
// frame, made from segments on channels (each key, each mouse button, the
// mouse position, the wheel). A frame no segment covers has every key and
// button up and the mouse at the window's centre, where the look stands
// still.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace route {

constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 3;
// The longest route: about three hours at 60 frames a second.
constexpr int64_t kMostFrames = 60 * 60 * 60 * 3;

class Route {
 public:
  // The window the route plays in, for the look's centre and the clicks.
  Route(int width, int height);

  // Each segment is refused (false, the reason in Error(), nothing added)
  // when it starts before frame 0, has no frames, ends past kMostFrames,
  // names a key outside 2..255, a button outside 1..5 or a point outside
  // the window, or uses a channel a segment already holds in one of its
  // frames.
  // The key held down for `frames` frames from `start`.
  bool Hold(int64_t start, int64_t frames, int key);
  // The key down on every other frame from `start` (down, up, down...).
  bool Pulse(int64_t start, int64_t frames, int key);
  // The mouse held at the centre plus (dx, dy).
  bool Look(int64_t start, int64_t frames, int dx, int dy);
  // The mouse at (x, y) for three frames from `frame`, the button down on
  // the second.
  bool Click(int64_t frame, int x, int y, int button = kLeftButton);
  // The mouse button held for `frames` frames from `start`, wherever the
  // mouse is.
  bool Press(int64_t start, int64_t frames, int button = kLeftButton);
  // One wheel notch on that frame: +1 up, -1 down.
  bool Wheel(int64_t frame, int direction);

  // Frames up to the end of the last segment.
  int64_t Length() const { return length_; }
  const std::string& Error() const { return error_; }
  int CentreX() const { return width_ / 2; }
  int CentreY() const { return height_ / 2; }

  // The file: `frames` records (the route's length when below 0), each the
  // runner's raw frame record.
  std::vector<uint8_t> Records(int64_t frames = -1) const;
  bool Write(const std::string& path, int64_t frames = -1) const;

 private:
  struct Span {
    int64_t start, end;  // [start, end)
    int32_t value;       // key/button: 1 down; mouse: packed point; wheel: direction
    int32_t every;       // 1 each frame, 2 every other frame
  };
  // Channels: 0..255 keys, 256 + b the buttons, 300 the mouse, 301 the wheel.
  static constexpr int kButtonChannel = 256, kMouseChannel = 300, kWheelChannel = 301;

  bool Refuse(const std::string& why);
  bool CheckFrames(int64_t start, int64_t frames);
  bool CheckPoint(int x, int y);
  bool Add(int channel, Span span, const char* what);
  // The span of that channel covering frame f, or null.
  const Span* At(int channel, int64_t f) const;

  int width_, height_;
  int64_t length_ = 0;
  std::string error_;
  std::map<int, std::vector<Span>> channels_;
};

}  // namespace route
