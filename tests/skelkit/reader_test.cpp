// The atlas and rig readers: page paths, atlases built in code, and the
// errors of damaged texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rig_fixture.h"
#include "skelkit/animation.h"
#include "skelkit/atlas.h"
#include "skelkit/json_reader.h"
#include "skelkit/skin.h"

namespace {

int gOwner = 0;

// The pages come in text order, each with its path; the caller's own size
// for a page (its image's) does not move the regions' coordinates, which
// come from the sizes the text declares.
TEST(SkelkitReader, PagesKeepTextOrderAndTheirPaths) {
  const std::string text =
      "skelkit-atlas 1\npage one.png 64 64\nregion a one.png 0 0 8 8 0 0 0 8 8\n"
      "page \"two pages.png\" 16 16\nregion b \"two pages.png\" 8 8 8 8 0 0 0 8 8\n";
  std::string error;
  auto atlas = skelkit::ReadAtlas(text.data(), text.size(), "dir/", &gOwner, &error);
  ASSERT_TRUE(atlas) << error;
  EXPECT_EQ(atlas->rendererObject, &gOwner);
  ASSERT_EQ(atlas->Pages().size(), 2u);
  EXPECT_EQ(atlas->Pages()[0]->path, "dir/one.png");
  EXPECT_EQ(atlas->Pages()[1]->path, "dir/two pages.png");
  EXPECT_EQ(atlas->Pages()[1]->name, "two pages.png");
  EXPECT_EQ(atlas->Pages()[1]->atlas, atlas.get());
  atlas->Pages()[1]->width = 32;  // the image's own size
  const skelkit::AtlasRegion* b = atlas->FindRegion("b");
  ASSERT_TRUE(b);
  EXPECT_FLOAT_EQ(b->u, 0.5f);
  EXPECT_FLOAT_EQ(b->v2, 1.0f);
  EXPECT_EQ(b->page, atlas->Pages()[1].get());

  // A text that fails on its last line gives no atlas at all.
  const std::string bad = text + "region c nowhere.png 0 0 1 1 0 0 0 1 1\n";
  EXPECT_FALSE(skelkit::ReadAtlas(bad.data(), bad.size(), "", nullptr, &error));
  EXPECT_NE(error.find("nowhere.png"), std::string::npos) << error;
}

TEST(SkelkitReader, AtlasInCode) {
  {
    skelkit::Atlas atlas;
    skelkit::AtlasPage* page = atlas.AddPage("sprite", 100, 50, &gOwner);
    EXPECT_EQ(page->rendererObject, &gOwner);
    skelkit::AtlasRegion r;
    r.name = "cut";
    r.page = page;
    r.width = 20, r.height = 10, r.originalWidth = 20, r.originalHeight = 10;
    r.u = 0.1f, r.v = 0.2f, r.u2 = 0.3f, r.v2 = 0.4f;
    atlas.AddRegion(r);
    auto region = skelkit::NewRegionAttachment(atlas, "piece", "cut");
    ASSERT_TRUE(region);
    EXPECT_EQ(region->name, "piece");
    EXPECT_FLOAT_EQ(region->width, 20);
    EXPECT_FLOAT_EQ(region->uvs[0], 0.1f);  // bottom-left: u, v2
    EXPECT_FLOAT_EQ(region->uvs[1], 0.4f);
    EXPECT_FLOAT_EQ(region->offset[0], -10);
    EXPECT_FLOAT_EQ(region->offset[3], 5);
    EXPECT_EQ(skelkit::NewRegionAttachment(atlas, "piece", "missing"), nullptr);
  }
}

TEST(SkelkitReader, AtlasErrors) {
  const std::string head = "skelkit-atlas 1\npage p.png 16 16\n";
  struct Case {
    std::string text, error;
  } cases[] = {
      {"", "does not start with \"skelkit-atlas 1\""},
      {"skelkit-atlas 2\n", "line 1: the text does not start"},
      {"skelkit-atlas 1\npage p.png 0 16\n", "page \"p.png\" has a size out of range"},
      {"skelkit-atlas 1\npage p.png 16\n", "a page line needs"},
      {head + "page p.png 8 8\n", "page \"p.png\" is listed twice"},
      {head + "region r q.png 0 0 4 4 0 0 0 4 4\n", "line 3: region \"r\" names an unknown page \"q.png\""},
      {head + "region r p.png 12 0 8 4 0 0 0 8 4\n", "region \"r\" lies outside page \"p.png\""},
      {head + "region r p.png 10 0 4 8 1 0 0 4 8\n", "region \"r\" lies outside page"},  // turned: 8 x 4
      {head + "region r p.png 0 0 4 4 0 1 0 4 4\n", "larger than its original size"},
      {head + "region r p.png 0 0 99999999999999 4 0 0 0 4 4\n", "not a whole number in range"},
      {head + "region r p.png 0 0 4x 4 0 0 0 4 4\n", "not a whole number in range"},
      {head + "region r p.png 0 0 4 4 2 0 0 4 4\n", "not a whole number in range"},
      {head + "region r p.png 0 0 4 4 0 0 0 4\n", "a region line needs"},
      {head + "region r p.png 0 0 4 4 0 0 0 4 4\nregion r p.png 4 4 4 4 0 0 0 4 4\n", "listed twice"},
      {head + "region \"open p.png 0 0 4 4 0 0 0 4 4\n", "no closing quote"},
      {head + "frame 1\n", "unknown entry \"frame\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(skelkit::ReadAtlas(c.text.data(), c.text.size(), "", nullptr, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

// A small valid document from its parts.
std::string Doc(
    const std::string& joints = R"({"name": "root"}, {"name": "arm", "parent": "root"})",
    const std::string& layers = R"({"name": "s", "joint": "arm", "shows": "a"})",
    const std::string& pieces = R"({"layer": "s", "name": "a", "kind": "region", "image": "head"})",
    const std::string& rest = R"("cues": [{"name": "e"}],
                  "motions": [{"name": "m", "joints": [{"joint": "arm", "angle": [{"time": 0, "value": 1}]}],
                               "cues": [{"time": 0, "cue": "e"}]}])") {
  return R"({"skelkit": 1, "joints": [)" + joints + R"(], "layers": [)" + layers +
         R"(], "outfits": [{"name": "default", "pieces": [)" + pieces + "]}], " + rest + "}";
}

const char* kMesh = R"({"layer": "s", "name": "a", "kind": "mesh", "image": "head",
                        "vertices": [0, 0, 1, 0, 0, 1], "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, %]})";

std::string Mesh(const std::string& last) {
  std::string m = kMesh;
  m.replace(m.find('%'), 1, last);
  return m;
}

TEST(SkelkitReader, RigErrors) {
  auto atlas = rig_fixture::Load(rig_fixture::AtlasText(), rig_fixture::RigJson());
  ASSERT_TRUE(atlas.atlas) << atlas.error;
  const std::string motion =
      R"("cues": [{"name": "e"}], "motions": [{"name": "m", "joints": [{"joint": "arm", )";
  struct Case {
    std::string text, error;
  } cases[] = {
      {"{", "the text ends inside the document"},
      {"{\"skelkit\": 1,, }", "not valid JSON"},
      {"[1, 2]", "the document is not an object"},
      {Doc() + " x", "text follows the document"},
      {R"({"skelkit": 2})", "\"skelkit\" must be 1"},
      {Doc(R"({"length": 3})"), "joint 0: \"name\" is missing"},
      {Doc(R"({"name": "root", "length": "long"})"), "joint \"root\": \"length\" should be a number"},
      {Doc(R"({"name": "root", "length": 1e999})"), "\"length\" is not a finite number"},
      {Doc(R"({"name": "root", "length": NaN})"), "\"length\" is not a finite number"},
      {Doc(R"({"name": "root", "position": [1]})"), "\"position\" should be a list of two numbers"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "torso"})"), "unknown joint \"torso\""},
      {Doc(R"({"name": "arm", "parent": "root"}, {"name": "root"})"), "its parent \"root\" comes after it"},
      {Doc(R"({"name": "root"}, {"name": "root"})"), "joint \"root\": the name is used twice"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})", R"({"name": "s", "joint": "leg"})"),
       "layer \"s\": \"joint\" names an unknown joint \"leg\""},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})",
           R"({"name": "s", "joint": "arm", "blend": "x"})"),
       "is not normal, additive, multiply or screen"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})",
           R"({"name": "s", "joint": "arm", "colour": "#12345"})"),
       "colour \"#12345\" is not"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})",
           R"({"name": "s", "joint": "arm", "shows": "z"})"),
       "layer \"s\": \"shows\" names an unknown piece \"z\""},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})", R"({"name": "s", "joint": "arm"})",
           R"({"layer": "t", "name": "a", "kind": "region", "image": "head"})"),
       "\"layer\" names an unknown layer \"t\""},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})", R"({"name": "s", "joint": "arm"})",
           R"({"layer": "s", "name": "a", "kind": "region", "image": "nose"})"),
       "\"image\" names \"nose\", which the atlas does not hold"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})", R"({"name": "s", "joint": "arm"})",
           R"({"layer": "s", "name": "a", "kind": "sprite"})"),
       "\"kind\" \"sprite\" is not region, mesh, box or clip"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})", R"({"name": "s", "joint": "arm"})",
           Mesh("3")),
       "triangle index 3 is past the 3 vertices"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})", R"({"name": "s", "joint": "arm"})",
           Mesh("-1")),
       "triangle index -1 is past"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})", R"({"name": "s", "joint": "arm"})",
           R"({"layer": "s", "name": "a", "kind": "mesh", "image": "head", "vertices": [0, 0, 1, 0, 0, 1],
               "uvs": [0, 0, 1, 0], "triangles": [0, 1, 2]})"),
       "\"uvs\" holds 4 numbers for 3 vertices"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})", R"({"name": "s", "joint": "arm"})",
           R"({"layer": "s", "name": "a", "kind": "box", "weighted": [[{"joint": "leg", "weight": 1}]]})"),
       "\"joint\" names an unknown joint \"leg\""},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})", R"({"name": "s", "joint": "arm"})",
           R"({"layer": "s", "name": "a", "kind": "box", "vertices": [0, 0, 1, 1]})"),
       "a polygon needs three or more vertices"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})", R"({"name": "s", "joint": "arm"})",
           R"({"layer": "s", "name": "a", "kind": "clip", "until": "t", "vertices": [0, 0, 1, 1, 0, 1]})"),
       "\"until\" names an unknown layer \"t\""},
      {Doc() + "", ""},  // the base document reads (checked below)
      {R"({"skelkit": 1, "joints": [{"name": "root"}], "defaultOutfit": "fancy"})",
       "\"defaultOutfit\" names an unknown outfit \"fancy\""},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})",
           R"({"name": "s", "joint": "arm", "shows": "a"})",
           R"({"layer": "s", "name": "a", "kind": "region", "image": "head"})",
           motion + R"("angle": [{"time": 1, "value": 1}, {"time": 0.5, "value": 2}]}]}])"),
       "keys are out of time order"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})",
           R"({"name": "s", "joint": "arm", "shows": "a"})",
           R"({"layer": "s", "name": "a", "kind": "region", "image": "head"})",
           R"("motions": [{"name": "m", "cues": [{"time": 0, "cue": "boom"}]}])"),
       "\"cue\" names an unknown cue \"boom\""},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})",
           R"({"name": "s", "joint": "arm", "shows": "a"})",
           R"({"layer": "s", "name": "a", "kind": "region", "image": "head"})",
           R"("motions": [{"name": "m", "layers": [{"layer": "s", "shows": [{"name": "b"}]}]}])"),
       "names an unknown piece \"b\""},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})",
           R"({"name": "s", "joint": "arm", "shows": "a"})",
           R"({"layer": "s", "name": "a", "kind": "region", "image": "head"})",
           R"("motions": [{"name": "m", "joints": [{"joint": "leg", "angle": [{"value": 1}]}]}])"),
       "joint \"leg\": names an unknown joint"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})",
           R"({"name": "s", "joint": "arm", "shows": "a"})",
           R"({"layer": "s", "name": "a", "kind": "region", "image": "head"})",
           R"("motions": [{"name": "m", "order": [{"layers": ["s", "s"]}]}])"),
       "\"layers\" must list every layer once"},
      {Doc(R"({"name": "root"}, {"name": "arm", "parent": "root"})",
           R"({"name": "s", "joint": "arm", "shows": "a"})",
           R"({"layer": "s", "name": "a", "kind": "region", "image": "head"})",
           R"("motions": [{"name": "m", "layers": [{"layer": "s", "dark": [{"value": "#000000"}]}]}])"),
       "keys a dark colour but the layer has none"},
  };
  for (const Case& c : cases) {
    skelkit::SkeletonJson reader(atlas.atlas.get());
    auto data = skelkit::ReadSkeletonJson(reader, c.text.data(), c.text.size());
    if (c.error.empty()) {
      EXPECT_TRUE(data) << reader.error;
      continue;
    }
    EXPECT_FALSE(data) << c.text;
    EXPECT_NE(reader.error.find(c.error), std::string::npos) << c.text << "\ngave: " << reader.error;
  }
}

TEST(SkelkitReader, TextOfAGivenLengthAndItsData) {
  auto rig = rig_fixture::LoadSmall();
  ASSERT_TRUE(rig.data) << rig.error;
  // The document may end in zero bytes within its length; nothing past the
  // length is read.
  std::string text = rig_fixture::RigJson();
  text.push_back('\0');
  text += "garbage";
  skelkit::SkeletonJson reader(rig.atlas.get());
  auto data = skelkit::ReadSkeletonJson(reader, text.data(), text.size() - 7);
  ASSERT_TRUE(data) << reader.error;
  EXPECT_TRUE(reader.error.empty());
  EXPECT_FALSE(skelkit::ReadSkeletonJson(reader, text.data(), text.size() - 20));
  EXPECT_FALSE(reader.error.empty());

  const skelkit::SkeletonData& d = *data;
  ASSERT_EQ(d.bones.size(), 4u);
  EXPECT_EQ(d.bones[3]->parent, d.bones[2].get());
  EXPECT_FLOAT_EQ(d.FindBone("torso")->length, 30);
  EXPECT_EQ(d.FindSlot("cape")->blendMode, skelkit::BlendMode::Multiply);
  EXPECT_TRUE(d.FindSlot("body")->hasDark);
  EXPECT_FLOAT_EQ(d.FindSlot("body")->dark.g, 0x40 / 255.0f);
  EXPECT_FLOAT_EQ(d.FindSlot("head")->color.a, 0x80 / 255.0f);
  EXPECT_EQ(d.FindSlotIndex("hitbox"), 4);
  EXPECT_EQ(d.FindSlotIndex("nothing"), -1);
  EXPECT_EQ(d.defaultSkin, d.FindSkin("default"));
  ASSERT_EQ(d.skins.size(), 2u);
  EXPECT_EQ(d.skins[1]->Entries().size(), 1u);
  EXPECT_EQ(d.events[0]->stringValue, "left");
  ASSERT_EQ(d.animations.size(), 3u);
  EXPECT_EQ(d.animations[1]->name, "wave");
  EXPECT_FLOAT_EQ(d.FindAnimation("walk")->duration, 1);
  EXPECT_EQ(d.FindAnimation("run"), nullptr);
}

}  // namespace
