#include "route/game_route.h"

#include <cmath>
#include <cstdlib>

namespace route {

namespace {

// The look turns by the mouse's offset from the centre / 20 a frame.
constexpr int kTurnRate = 18;
constexpr int kLookScale = 20;
constexpr int kGuiCentreX = kWindowWidth / 2;
// The computer's two tabs: the offer on the left half, the agreements in
// force on the right, their hit band from y 112 to 144.
constexpr int kTabOfferX = kWindowWidth / 4, kTabAgreementsX = kWindowWidth - kWindowWidth / 4, kTabY = 128;

}  // namespace

Walk& Walk::Check(bool ok) {
  if (!ok && error_.empty()) error_ = r_->Error() + " (at frame " + std::to_string(t_) + ")";
  return *this;
}

Walk& Walk::Wait(int64_t frames) {
  t_ += frames;
  return *this;
}

Walk& Walk::WaitUntil(int64_t frame) {
  if (frame < t_ && error_.empty())
    error_ = "the walk is at frame " + std::to_string(t_) + ", past " + std::to_string(frame);
  if (frame > t_) t_ = frame;
  return *this;
}

Walk& Walk::PressFromHere(int button, int64_t frames) {
  return Check(r_->Press(t_, frames, button));
}

Walk& Walk::Turn(double degrees) {
  // Whole mouse offsets: the look moves in steps of 1/20 degree.
  const int sign = degrees < 0 ? -1 : 1;
  int left = static_cast<int>(std::lround(std::fabs(degrees) * kLookScale));
  while (left > 0) {
    const int now = left < kTurnRate * kLookScale ? left : kTurnRate * kLookScale;
    Check(r_->Look(t_, 1, -sign * now, 0));
    ++t_;
    left -= now;
  }
  return *this;
}

Walk& Walk::Run(int64_t frames) {
  Check(r_->Hold(t_, frames, kKeyShift));
  Check(r_->Hold(t_, frames, kKeyW));
  t_ += frames + 1;
  return *this;
}

Walk& Walk::Use(int64_t after) {
  Check(r_->Press(t_, 1, kLeftButton));
  t_ += 1 + after;
  return *this;
}

Walk& Walk::Click(int x, int y, int64_t after) {
  Check(r_->Click(t_, x, y, kLeftButton));
  t_ += 3 + after;
  return *this;
}

Walk& Walk::Mouse(int dx, int dy, int64_t frames) {
  Check(r_->Look(t_, frames, dx, dy));
  t_ += frames;
  return *this;
}

Walk& Walk::Wheel(int direction, int64_t after) {
  Check(r_->Wheel(t_, direction));
  t_ += 1 + after;
  return *this;
}

Walk& Walk::Shoot(int64_t before, int64_t after) {
  Check(r_->Press(t_, before + 1 + after, kRightButton));
  Check(r_->Press(t_ + before, 1, kLeftButton));
  t_ += before + 1 + after + 1;
  return *this;
}

Walk& Walk::HoldFromHere(int key, int64_t frames) {
  return Check(r_->Hold(t_, frames, key));
}

Walk& Walk::PulseFromHere(int key, int64_t frames) {
  return Check(r_->Pulse(t_, frames, key));
}

Walk& Walk::Mark(const char* name) {
  marks_.emplace_back(name, t_);
  return *this;
}

void AltF4(Route* route, int64_t at) {
  route->Hold(at, 6, kKeyAlt);
  route->Hold(at + 2, 2, kKeyF4);
}

Route QuitRoute(int64_t frames) {
  Route r(kWindowWidth, kWindowHeight);
  AltF4(&r, frames);
  return r;
}

int64_t Opening(Route* route) {
  Walk w(route, 1);
  // Each line passes on the first press after it is typed; the last one
  // starts the camera tour, which no key shortens.
  w.PulseFromHere(kKeyUnmapped, 2900);
  // W is read from the first frame of play (the seated player ignores it
  // before) and let go before the player stands, so that nobody walks.
  w.Wait(4700).HoldFromHere(kKeyW, 250);
  return 5140;
}

Route LastLineRoute(int64_t frames) {
  Route r(kWindowWidth, kWindowHeight);
  r.Hold(200, 2, kKeyUnmapped);
  AltF4(&r, 200 + frames);
  return r;
}

namespace {

// The doll's fight is timed from the step in which the view cuts away from
// camera 11: this long after the walk away from its spot starts (the
// body's turning mask leaves the spot's trigger some 8 units on), and this
// long after the route's mark for the fight's timing.
constexpr int64_t kCutAfterLeaving = 12, kCutAfterAim = 78;

// The first rooms, from the seat (the player starts at (200, 330) facing
// south; 0 degrees is east, 90 north).
void FirstRooms(Walk& w) {
  // Contract 1: the trigger in front of the seat, then the waiting room's
  // computer, the offer accepted, the list of agreements in force looked
  // at on its tab, the offer's tab brought back to the front, the computer
  // closed.
  w.Turn(-180).Run(40).Turn(-90).Run(76).Stand().Use(2);
  w.Click(kGuiCentreX, 578).Click(kTabAgreementsX, kTabY, 6).Click(kTabOfferX, kTabY);
  w.Click(kGuiCentreX, 76).Wait(2);
  // Door 7 and door 13 (open with contract 1).
  w.Turn(180).Run(76).Turn(-90).Run(42).Stand().Use(50);
  w.Run(90).Stand().Use(50);
}

// The opening and the first rooms, then Alt+F4 a second later.
Route FirstRoomsRoute(std::string* error) {
  Route r(kWindowWidth, kWindowHeight);
  Walk w(&r, Opening(&r));
  FirstRooms(w);
  AltF4(&r, w.At() + 60);
  if (error) *error = w.Error();
  return r;
}

// From the seat to the end, as the facility is laid out.
Route FullRoute(std::vector<std::pair<std::string, int64_t>>* marks, std::string* error) {
  Route r(kWindowWidth, kWindowHeight);
  Walk w(&r, Opening(&r));
  FirstRooms(w);
  // The storage key, on the canteen floor (a crouching pick-up).
  w.Turn(180).Run(35).Turn(90).Run(667).Turn(-270).Run(72).Turn(90).Run(71).Stand().Use(95);
  // The storage door: unlocked by the first click, opened by the second.
  w.Turn(-180).Run(71).Turn(270).Run(72).Turn(-90).Run(240).Turn(-90).Run(39).Stand().Use(50).Use(50);
  // The locker key inside, then the clinic key on the east wall.
  w.Run(171).Turn(90).Run(56).Stand().Use(95);
  w.Turn(90).Run(54).Turn(90).Run(150).Stand().Use(50);
  // The fenced locker in the canteen: the first click swings it open, the
  // second takes the crowbar.
  w.Turn(-180).Run(94).Turn(90).Run(152).Turn(90).Run(240).Turn(-270).Run(219).Turn(-90).Run(94).Turn(90);
  w.Stand().Use(50).Use(50);
  // The clinic door (key 4), and the gun near the clinic's north-west
  // corner, taken facing north under camera 11 (the doll then hangs behind,
  // at (302, 134)).
  w.Turn(90).Run(94).Turn(90).Run(219).Turn(-90).Run(454).Turn(-90).Run(39).Stand().Use(50).Use(50);
  w.Run(27).Turn(25.6).Run(191).Turn(-25.6).Stand().Use(95);
  // The pick-up over (no look while it runs), the gun raised, out of camera
  // 11's spot toward (320, 80) (the doll climbs down 99 steps after the
  // view has left that camera), and from there a shot while it still hangs
  // (the hit counts when it climbs down, with the gun still in hand).
  // Turned the way round that keeps the look clear of 0 and 360, where it
  // would jump.
  w.Stand(10).Wheel(-1).Turn(225.13).Mark("out of camera 11's spot");
  // The fight is timed from the cut away from camera 11: the doll's clock.
  const int64_t aim = w.At() + kCutAfterLeaving - kCutAfterAim;
  w.Run(41).Turn(-63.41).Mark("aim at the hanging doll").Shoot(5, 50);
  // Then to the point level with where it lands, facing west: it comes
  // back along that line after the hit throws it back.
  w.Turn(56.82).Run(62).Turn(-125.73);
  // The crowbar once the gun's hit has counted; aim, so that the look is
  // held on the doll when it stops in front.
  w.WaitUntil(aim + 273).Wheel(-1).Mark("the crowbar raised").PressFromHere(kRightButton, 340);
  // Each time it stops, a few steps in and a swing: the first lands just
  // as its attack begins and cancels it, the second before the next.
  w.WaitUntil(aim + 375).Run(9).Use(0);
  w.WaitUntil(aim + 499).Run(9).Use(0).Mark("the doll's last blow");
  // The look made exact again (it ends on 359 when it passes below 0),
  // then south through the clinic door to the corridor (the last swing is
  // struck 3 units further west than the door's line).
  w.WaitUntil(aim + 635).Turn(-184).Turn(-89).Turn(90).Run(31).Turn(-90).Run(156);
  // Contract 2, brought by the doll's death, signed at the waiting room's
  // computer (an optional offer: its own accept button).
  w.Turn(-90).Run(211).Turn(90).Run(88).Turn(90).Run(77).Stand().Use(2);
  w.Mark("contract 2").Click(288, 578).Click(kGuiCentreX, 76).Wait(2);
  // The padlock shot off (the gun again), and the door behind it.
  w.Turn(-180).Run(77).Turn(-90).Run(88).Turn(-90).Run(267).Turn(270).Run(39);
  w.Wheel(1).Shoot(5, 50).Stand().Use(50);
  // The four panels on the common room's north wall: 1, 3, 4 and 2 turns.
  w.Mark("the panels").Run(53).Turn(-90).Run(80).Turn(-90).Run(40).Stand().Use(50);
  w.Turn(90).Run(54).Turn(-90).Stand().Use(50).Use(50).Use(50);
  w.Turn(180).Run(37).Turn(90).Run(214).Turn(-270).Run(40).Stand().Use(50).Use(50).Use(50).Use(50);
  w.Turn(-90).Run(54).Turn(90).Stand().Use(50).Use(50);
  // Door 14, the button that brings camera 26 down, and the camera item.
  w.Mark("the studio").Turn(180).Run(171).Turn(-90).Run(134).Turn(90).Run(48).Stand().Use(50);
  w.Run(22).Turn(-90).Run(139).Turn(90).Run(78).Stand().Use(50);
  w.Turn(90).Run(22).Turn(-90).Stand().Use(50);
  // Past the toy's ambush, the gun still in hand, facing the way the toy
  // comes up the studio; two shots as it nears (the first hurts it, the
  // second after its hurt kills it).
  w.Mark("the toy");
  // The toy's clock starts with the ambush trigger, on this walk.
  const int64_t toy = w.At();
  w.Turn(-180).Run(78).Turn(-90).Run(117).Turn(270);
  w.PressFromHere(kRightButton, toy + 619 - w.At());
  w.WaitUntil(toy + 417).Use(47).Use(47).WaitUntil(toy + 622);
  // The look made exact (past 360 it ends on 1), then north through door
  // 14, the common room and the waiting room, the west strip and the yard
  // to the keeper's floor, facing it.
  w.Turn(72).Mouse(-kWindowWidth / 2, 0, 1).Turn(89).Run(292).Turn(90).Run(267);
  w.Turn(90).Run(209).Turn(-90).Run(184).Turn(90).Run(360).Turn(90).Run(366).Turn(-90).Run(333);
  // The keeper watched through the raised camera, the pitch brought level
  // from the -40 the player starts with, until it comes; then the camera
  // lowered: it is called off when it arrives.
  w.Mark("the keeper").Mouse(0, 100, 4).Wheel(1).PressFromHere(kRightButton, 230).Wait(470);
  // Back to the west strip's last-scare trigger; the moon framed as soon
  // as the view is handed to it, the mouse left alone.
  w.Mark("the last scare").Turn(-180).Run(333).Turn(90).Run(366).Turn(-90).Run(54).Wait(130);
  w.Wait(1).Mark("the moon");
  // The end: the moon's lines, the music, the credits; Escape on the last
  // (only the last takes it). Should it not end the game, Alt+F4 does a
  // second later, so that a failed run still ends.
  w.Wait(3500).PulseFromHere(kKeyEscape, 600).Wait(600);
  AltF4(&r, w.At() + 60);
  if (marks) *marks = w.Marks();
  if (error) *error = w.Error();
  return r;
}

}  // namespace

bool NamedRoute(const std::string& name, Route* out, std::vector<std::pair<std::string, int64_t>>* marks,
                std::string* error) {
  if (name == "quit") {
    *out = QuitRoute(120);
    return true;
  }
  if (name == "opening") {
    Route r(kWindowWidth, kWindowHeight);
    AltF4(&r, Opening(&r) + 60);
    *out = r;
    return true;
  }
  if (name == "monologue") {
    // Line 0 is empty and passes at once; line 1 types for 188 frames.
    Route r(kWindowWidth, kWindowHeight);
    r.Hold(10, 2, kKeyUnmapped);
    r.Hold(260, 2, kKeyUnmapped);
    AltF4(&r, 300);
    *out = r;
    return true;
  }
  if (name == "last-line") {
    *out = LastLineRoute(8000);
    return true;
  }
  if (name == "first-rooms") {
    *out = FirstRoomsRoute(error);
    return true;
  }
  if (name == "full") {
    *out = FullRoute(marks, error);
    return true;
  }
  return false;
}

}  // namespace route
