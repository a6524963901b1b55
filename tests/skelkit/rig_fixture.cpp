#include "rig_fixture.h"

#include "skelkit/json_reader.h"

namespace rig_fixture {

std::string AtlasText() {
  return R"(skelkit-atlas 1
# one 64 x 64 page
page rig.png 64 64
region head rig.png 0 0 16 16 0 0 0 16 16
region body rig.png 16 0 16 32 1 0 0 16 32
region cape rig.png 0 32 32 32 0 0 0 32 32
region "head two" rig.png 48 0 16 16 0 0 0 16 16
)";
}

std::string RigJson() {
  return R"({
  "skelkit": 1,
  "joints": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "position": [0, 10]},
    {"name": "torso", "parent": "hip", "position": [0, 20], "length": 30},
    {"name": "head", "parent": "torso", "position": [0, 30]}
  ],
  "layers": [
    {"name": "mask", "joint": "root", "shows": "mask"},
    {"name": "cape", "joint": "hip", "shows": "cape", "blend": "multiply"},
    {"name": "body", "joint": "torso", "shows": "body", "dark": "#204060"},
    {"name": "head", "joint": "head", "shows": "head", "colour": "#ffffff80"},
    {"name": "hitbox", "joint": "root", "shows": "hitbox"}
  ],
  "outfits": [
    {"name": "default", "pieces": [
      {"layer": "mask", "name": "mask", "kind": "clip", "until": "body",
       "vertices": [-20, 0, 20, 0, 20, 60, -20, 60]},
      {"layer": "cape", "name": "cape", "kind": "mesh",
       "weighted": [
         [{"joint": "hip", "position": [-10, 0], "weight": 1}],
         [{"joint": "hip", "position": [10, 0], "weight": 1}],
         [{"joint": "hip", "position": [10, 20], "weight": 0.5}, {"joint": "torso", "position": [10, 0], "weight": 0.5}],
         [{"joint": "torso", "position": [-10, 0], "weight": 1}]
       ],
       "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
       "triangles": [0, 1, 2, 2, 3, 0]},
      {"layer": "body", "name": "body", "kind": "region", "size": [16, 32], "position": [0, 10]},
      {"layer": "head", "name": "head", "kind": "region"},
      {"layer": "hitbox", "name": "hitbox", "kind": "box", "vertices": [-10, 0, 10, 0, 10, 70, -10, 70]}
    ]},
    {"name": "alt", "pieces": [
      {"layer": "head", "name": "head", "kind": "region", "image": "head two", "scale": [2, 2]}
    ]}
  ],
  "defaultOutfit": "default",
  "cues": [
    {"name": "step", "int": 1, "real": 0.5, "text": "left"},
    {"name": "shout"}
  ],
  "motions": [
    {"name": "walk",
     "joints": [
       {"joint": "hip", "move": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [10, 0]}]},
       {"joint": "torso", "angle": [{"time": 0, "value": 0}, {"time": 1, "value": 0}]}
     ],
     "cues": [{"time": 0.25, "cue": "step"}, {"time": 0.75, "cue": "step", "text": "right", "int": 2}]},
    {"name": "wave",
     "joints": [{"joint": "torso", "angle": [{"time": 0, "value": 90}, {"time": 1, "value": 90}]}],
     "layers": [
       {"layer": "head", "shows": [{"time": 0, "name": "head"}, {"time": 0.5}]},
       {"layer": "body", "colour": [{"time": 0, "value": "#ff0000ff"}]}
     ]},
    {"name": "spin",
     "joints": [{"joint": "head", "angle": [{"time": 0, "value": 0}, {"time": 2, "value": 360}]}],
     "order": [{"time": 0}, {"time": 1, "layers": ["head", "mask", "cape", "body", "hitbox"]}],
     "cues": [{"time": 2, "cue": "shout"}]}
  ]
})";
}

std::string ChainAtlasText() {
  return "skelkit-atlas 1\npage chain.png 64 64\nregion link chain.png 0 0 8 8 0 0 0 8 8\n";
}

std::string ChainRigJson(int bones, int regions) {
  std::string joints, layers, pieces, keys;
  for (int i = 0; i < bones; ++i) {
    const std::string name = "\"j" + std::to_string(i) + "\"";
    joints +=
        std::string(i ? "," : "") + "{\"name\": " + name +
        (i ? ", \"parent\": \"j" + std::to_string(i - 1) + "\", \"position\": [8, 0], \"angle\": 5" : "") +
        "}";
    keys += std::string(i ? "," : "") + "{\"joint\": " + name +
            ", \"angle\": [{\"time\": 0, \"value\": 0}, {\"time\": 1, \"value\": 20}]" +
            ", \"move\": [{\"time\": 0, \"value\": [0, 0]}, {\"time\": 0.5, \"value\": [1, 2]}, "
            "{\"time\": 1, \"value\": [0, 0]}]}";
  }
  for (int i = 0; i < regions; ++i) {
    const std::string slot = "\"s" + std::to_string(i) + "\"";
    layers += std::string(i ? "," : "") + "{\"name\": " + slot + ", \"joint\": \"j" +
              std::to_string(i % (bones > 0 ? bones : 1)) + "\", \"shows\": \"link\"}";
    pieces += std::string(i ? "," : "") + "{\"layer\": " + slot +
              ", \"name\": \"link\", \"kind\": \"region\", \"position\": [4, 0]}";
  }
  return "{\"skelkit\": 1, \"joints\": [" + joints + "], \"layers\": [" + layers +
         "], \"outfits\": [{\"name\": \"default\", \"pieces\": [" + pieces +
         "]}], \"defaultOutfit\": \"default\", \"motions\": [{\"name\": \"move\", \"joints\": [" + keys +
         "]}]}";
}

Rig Load(const std::string& atlasText, const std::string& rigJson) {
  Rig rig;
  rig.atlas = skelkit::ReadAtlas(atlasText.data(), atlasText.size(), "", nullptr, &rig.error);
  if (!rig.atlas) return rig;
  skelkit::SkeletonJson reader(rig.atlas.get());
  rig.data = skelkit::ReadSkeletonJson(reader, rigJson.data(), rigJson.size());
  if (!rig.data) rig.error = reader.error;
  return rig;
}

Rig LoadSmall() {
  return Load(AtlasText(), RigJson());
}

}  // namespace rig_fixture
