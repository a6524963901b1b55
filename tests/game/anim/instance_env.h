#pragma once
// Animated model instances over a small character written by the content
// build's model writer: a root and a chain of three bones, four parts (one
// square each, its colour in the vertex), a looping clip that slides the
// second bone along x and a clip that does not loop and holds the third
// bone shifted along y. Instances are made and driven as game code does it:
// through pmf_instance_create and the methods found on the struct.
#include <string>
#include <vector>

#include "game/anim/instance_scripts.h"
#include "model/skin_fixture.h"

class InstanceTest : public ModelTest {
 public:
  // How far the looping clip slides bone 1 at its middle keyframe, and how
  // far the other clip shifts bone 2.
  static constexpr float kWalkSlide = 8;
  static constexpr float kDyingShift = 12;

  // Parts 0 to 3 at the corners of a 32-pixel screen, with these colours.
  static std::vector<uint8_t> CharacterBytes(const uint32_t colours[4]) {
    pmf_file::Model m;
    m.parts = {Square(1, 1, 6, colours[0], 0), Square(17, 1, 6, colours[1], 1),
               Square(1, 17, 6, colours[2], 2), Square(17, 17, 6, colours[3], 0)};
    m.nodes = {NodeAt(0, 0, 0, 0, false), NodeAt(10, 0, 0, 0, true), NodeAt(20, 0, 0, 1, true),
               NodeAt(30, 0, 0, 2, true)};
    auto pose = [&](float slide, float shift) {
      std::vector<pmf_file::DQ> nodes;
      for (const pmf_file::Node& n : m.nodes) nodes.push_back(n.dq);
      nodes[2] = Moved(20 + slide, 0, 0);
      nodes[3] = Moved(30, shift, 0);
      return nodes;
    };
    pmf_file::Clip walk;
    walk.name = "walk";
    walk.loop = 1;
    walk.play_time = 1000;
    walk.keyframes = {{pmf_file::keyframe_time(0), pose(0, 0)},
                      {pmf_file::keyframe_time(500), pose(kWalkSlide, 0)}};
    pmf_file::Clip dying;
    dying.name = "dying";
    dying.loop = 0;
    dying.play_time = 2500;
    dying.keyframes = {{pmf_file::keyframe_time(0), pose(0, kDyingShift)},
                       {pmf_file::keyframe_time(500), pose(0, kDyingShift)}};
    m.clips = {walk, dying};
    return pmf_file::write_model(m);
  }
  static RValue Character() {
    static const uint32_t kGrey[4] = {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
    return LoadBytes(CharacterBytes(kGrey), "character.pmf");
  }

  static RValue NewInstance(const RValue& model) { return CallGlobalMethod("pmf_instance_create", {model}); }
  static void Put(const RValue& inst, const char* name, const RValue& value) { SetMember(inst, name, value); }
  static double Real(const RValue& inst, const char* name) { return tql::Real(Member(inst, name)); }
  static RValue Step(const RValue& inst, double multiplier = 1) {
    return Call(inst, "step", {RValue(multiplier)});
  }
  static RValue Play(const RValue& inst, const char* name, double speed, double fade, bool restart) {
    return Call(inst, "play", {RValue(name), RValue(speed), RValue(fade), RValue(restart)});
  }

  // The translation of bone b in a pose of unturned bones (twice its dual part).
  static std::vector<double> Shift(const RValue& sample, int bone) {
    std::vector<double> s = Reals(sample);
    return {2 * s[8 * bone + 4], 2 * s[8 * bone + 5], 2 * s[8 * bone + 6]};
  }
  // What the clip's strip shows at time t, computed apart from any instance.
  static std::vector<double> StripPose(const RValue& model, int clip, double t, bool smooth = true) {
    const RValue strip = Member(model, "sampleStrips").array->items[clip];
    EXPECT_EQ(strip.Kind(), VALUE_OBJECT) << "the strip of clip " << clip << " is not made";
    RValue target = Numbers(std::vector<double>(24, 0));
    Call(strip, "update_sample", {RValue(t), target, RValue(smooth)});
    return Reals(target);
  }
  static std::vector<double> Bind() {
    std::vector<double> s(24, 0);
    for (int b = 0; b < 3; ++b) s[8 * b + 3] = 1;
    return s;
  }
};
