#include "content/game/game_data.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "content/game/game_checks.h"
#include "content/shaders/greyscale_effect.h"
#include "font_raster.h"
#include "game/common/game_assets.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/image_qoi.h"
#include "shell/writer/assets/effects_chunk.h"
#include "shell/writer/assets/font_chunk.h"
#include "shell/writer/assets/page_packer.h"
#include "shell/writer/assets/shader_chunk.h"
#include "shell/writer/assets/sound_chunks.h"
#include "shell/writer/assets/sprite_chunk.h"
#include "shell/writer/assets/texture_chunks.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/code/script_chunk.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/container/list_chunks.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"
#include "shell/writer/scene/sequence_chunk.h"
#include "shell/writer/scene/timeline_chunks.h"

namespace gamedata {
namespace {

using datafile::DataWriter;

constexpr uint32_t kGrey = 0xFF808080u;  // the stand-in picture's texel
constexpr int32_t kEventTypes = 15;      // create .. pre-create

bool ReadBytes(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The frames of a sprite: a stand-in grey, or a PNG strip of the frames
// side by side.
bool SpriteImages(const SpriteRow& s, const BuildOptions& options, std::vector<datafile::PackImage>* out,
                  std::string* error) {
  const std::string who = "sprite " + std::to_string(s.index) + " " + s.name;
  if (s.picture == "grey") {
    for (int32_t f = 0; f < s.frames; ++f)
      out->push_back(
          {s.width, s.height, std::vector<uint32_t>(static_cast<size_t>(s.width) * s.height, kGrey)});
    return true;
  }
  std::vector<uint8_t> bytes;
  if (!ReadBytes(options.mediaFolder + "/" + s.picture, &bytes))
    return *error = who + ": cannot read " + s.picture, false;
  int w = 0, h = 0;
  const uint8_t* rgba = ReadPNG(bytes.data(), static_cast<int>(bytes.size()), &w, &h, false);
  const bool fits = rgba && w == s.width * s.frames && h == s.height;
  if (fits) {
    for (int32_t f = 0; f < s.frames; ++f) {
      datafile::PackImage image{s.width, s.height, {}};
      image.pixels.resize(static_cast<size_t>(s.width) * s.height);
      for (int32_t y = 0; y < s.height; ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(rgba) + static_cast<size_t>(y) * w + f * s.width,
                    s.width, image.pixels.begin() + static_cast<ptrdiff_t>(y) * s.width);
      out->push_back(std::move(image));
    }
  }
  ReadPNG_FreeCache();
  if (!fits) return *error = who + ": " + s.picture + " is not a PNG strip of its frames", false;
  return true;
}

datafile::SpriteDef Sprite(const SpriteRow& s, std::vector<DataWriter::Label> frames) {
  datafile::SpriteDef d;
  d.name = s.name;
  d.width = s.width;
  d.height = s.height;
  d.bboxRight = s.width - 1;
  d.bboxBottom = s.height - 1;
  d.originX = s.originX;
  d.originY = s.originY;
  d.frames = std::move(frames);
  d.masks = {datafile::MaskFrom(s.width, s.height, [](int, int) { return true; })};
  return d;
}

bool RenderFont(const FontRow& f, const BuildOptions& options, datafile::PackImage* image,
                fontraster::Raster* raster, std::string* error) {
  if (!fontraster::Render(options.fontFolder + "/" + f.face, f.size, f.first, f.last, 512, 0, 2, raster,
                          error)) {
    *error = "font " + std::to_string(f.index) + " " + f.name + ": " + *error;
    return false;
  }
  image->width = raster->width;
  image->height = raster->height;
  image->trim = false;
  image->pixels.resize(raster->alpha.size());
  for (size_t i = 0; i < raster->alpha.size(); ++i)
    image->pixels[i] = (uint32_t{raster->alpha[i]} << 24) | 0xFFFFFFu;
  if (f.edged) Font_Edge(*raster, image);
  return true;
}

datafile::FontDef Font(const FontRow& f, const fontraster::Raster& raster, DataWriter::Label entry) {
  datafile::FontDef d;
  d.name = f.name;
  d.fontName = f.face;
  d.size = static_cast<float>(f.size);
  d.bold = f.bold;
  d.first = static_cast<uint16_t>(f.first);
  d.last = static_cast<uint32_t>(f.last);
  d.antialiasPlusOne = 2;
  d.entry = entry;
  d.ascender = raster.ascender;
  d.lineHeight = raster.lineHeight;
  for (const fontraster::Glyph& g : raster.glyphs)
    d.glyphs.push_back({static_cast<uint16_t>(g.ch),
                        static_cast<int16_t>(g.x),
                        static_cast<int16_t>(g.y),
                        static_cast<int16_t>(g.w),
                        static_cast<int16_t>(g.h),
                        static_cast<int16_t>(g.shift),
                        0,
                        {}});
  return d;
}

// Slot tables to chunk slots: index k holds the row with index k.
template <class Def, class Row, class Make>
std::vector<std::optional<Def>> Slots(const std::vector<Row>& rows, Make make) {
  int32_t count = 0;
  for (const Row& r : rows) count = std::max(count, r.index + 1);
  std::vector<std::optional<Def>> slots(static_cast<size_t>(count));
  for (size_t k = 0; k < rows.size(); ++k) slots[static_cast<size_t>(rows[k].index)] = make(rows[k], k);
  return slots;
}

// The pictures of every sprite and font on texture pages.
struct Pictures {
  std::vector<std::vector<DataWriter::Label>> spriteFrames;  // by row
  std::vector<DataWriter::Label> fontPages;                  // by row
  std::vector<fontraster::Raster> rasters;                   // by row
  std::vector<datafile::PagePixels> pages;
};

// Each frame of a model texture on a page of its own, which it fills: the
// models sample it from 0 to 1 with repeat. The sides are powers of two
// (the checks saw to it) and nothing is trimmed.
bool PackAlone(const datafile::PackImage& image, datafile::PackedPages* packed, std::string* error) {
  datafile::PackImage whole = image;
  whole.trim = false;
  datafile::PackedPages one;
  if (!datafile::PackPages({&whole, 1}, {std::max(image.width, image.height), 0}, &one, error)) return false;
  one.entries[0].texture = static_cast<int16_t>(packed->pages.size());
  packed->entries.push_back(one.entries[0]);
  packed->pages.push_back(std::move(one.pages[0]));
  return true;
}

bool PackPictures(DataWriter& w, const GameTables& t, const BuildOptions& options, Pictures* out,
                  std::string* error) {
  std::vector<datafile::PackImage> images;
  std::vector<size_t> firstImage;
  std::vector<bool> alone;  // by image
  for (const SpriteRow& s : t.sprites) {
    firstImage.push_back(images.size());
    if (!SpriteImages(s, options, &images, error)) return false;
    alone.resize(images.size(), std::ranges::count(game_assets::kModelTextureSprites, s.index) > 0);
  }
  const size_t fontsFrom = images.size();
  out->rasters.resize(t.fonts.size());
  for (size_t k = 0; k < t.fonts.size(); ++k) {
    images.emplace_back();
    if (!RenderFont(t.fonts[k], options, &images.back(), &out->rasters[k], error)) return false;
  }
  alone.resize(images.size(), false);
  std::vector<datafile::PackImage> shared;
  for (size_t k = 0; k < images.size(); ++k)
    if (!alone[k]) shared.push_back(images[k]);
  datafile::PackedPages packed;
  if (!datafile::PackPages(shared, {}, &packed, error)) return false;
  // The entries back in image order, the lone pages after the shared ones.
  std::vector<datafile::TexturePageEntry> ordered;
  size_t nextShared = 0;
  for (size_t k = 0; k < images.size(); ++k) {
    if (!alone[k]) {
      ordered.push_back(packed.entries[nextShared++]);
      continue;
    }
    if (!PackAlone(images[k], &packed, error)) return false;
    ordered.push_back(packed.entries.back());
  }
  const std::vector<DataWriter::Label> entries = datafile::WriteTPAG(w, ordered);
  for (size_t k = 0; k < t.sprites.size(); ++k) {
    const auto from = entries.begin() + static_cast<ptrdiff_t>(firstImage[k]);
    out->spriteFrames.emplace_back(from, from + t.sprites[k].frames);
  }
  for (size_t k = 0; k < t.fonts.size(); ++k) out->fontPages.push_back(entries[fontsFrom + k]);
  out->pages = std::move(packed.pages);
  return true;
}

// A short silence: the stand-in of every sound until its recording exists.
std::vector<uint8_t> Silence() {
  return datafile::MakeWav(22050, 1, std::vector<int16_t>(2205, 0));
}

bool WriteSounds(DataWriter& w, const GameTables& t, const BuildOptions& options, std::string* error) {
  std::vector<std::optional<datafile::AudioDataDef>> audio = {datafile::AudioDataDef{Silence()}};
  std::vector<int32_t> audioOf(t.sounds.size(), 0);
  for (size_t k = 0; k < t.sounds.size(); ++k) {
    const SoundRow& s = t.sounds[k];
    if (s.source == "silence") continue;
    datafile::AudioDataDef data;
    if (!ReadBytes(options.mediaFolder + "/" + s.source, &data.bytes)) {
      *error = "sound " + std::to_string(s.index) + " " + s.name + ": cannot read " + s.source;
      return false;
    }
    audioOf[k] = static_cast<int32_t>(audio.size());
    audio.push_back(std::move(data));
  }
  datafile::WriteSOND(w, Slots<datafile::SoundDef>(t.sounds, [&](const SoundRow& s, size_t k) {
                        datafile::SoundDef d;
                        d.name = s.name;
                        d.audio_index = audioOf[k];
                        return d;
                      }));
  datafile::WriteAUDO(w, audio);
  datafile::WriteAGRP(
      w, std::vector<std::optional<datafile::AudioGroupDef>>{datafile::AudioGroupDef{"audiogroup_default"}});
  return true;
}

datafile::CodeEntryDef Entry(const std::string& name, const BuildOptions& options) {
  // The runner finds each entry's compiled function by the entry's name;
  // the byte code is empty.
  datafile::CodeEntryDef e;
  e.name = options.byteCode ? ByteCodeName(name) : name;
  const auto own = options.byteCodeOf.find(name);
  if (options.byteCode && own != options.byteCodeOf.end()) {
    e.code = own->second;
  } else {
    datafile::Asm a;
    a.Exit();
    e.code = a.Finish();
  }
  return e;
}

std::vector<std::optional<datafile::ObjectDef>> Objects(const GameTables& t, const BuildOptions& options,
                                                        std::vector<datafile::CodeEntryDef>* code) {
  const std::map<std::string, int32_t> objects = ObjectIndices(t.objects);
  std::map<std::string, int32_t> sprites;
  for (const SpriteRow& s : t.sprites) sprites[s.name] = s.index;
  auto index = [](const std::map<std::string, int32_t>& names, const std::string& name) {
    return name.empty() ? -1 : names.at(name);
  };
  return Slots<datafile::ObjectDef>(t.objects, [&](const ObjectRow& o, size_t) {
    datafile::ObjectDef d;
    d.name = o.name;
    d.sprite = index(sprites, o.sprite);
    d.mask = index(sprites, o.mask);
    d.visible = o.visible;
    d.solid = o.solid;
    d.persistent = o.persistent;
    d.parent = index(objects, o.parent);
    d.events.resize(kEventTypes);
    for (const std::string& e : o.events) {
      EventKey key;
      Event_Parse(e, objects, &key);
      d.events[static_cast<size_t>(key.type)].push_back({key.number, static_cast<int32_t>(code->size())});
      code->push_back(Entry("tql_Object_" + o.name + "_" + e, options));
    }
    for (std::vector<datafile::EventDef>& list : d.events)
      std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    return d;
  });
}

datafile::LayerDef Layer(const RoomLayer& l, int32_t id, const GameRoom& room) {
  datafile::LayerDef d;
  d.name = l.name;
  d.id = id;
  d.depth = l.depth;
  d.visible = l.visible;
  d.type = l.effect ? 6 : 2;
  // The agreement's black and white: everything below the layer through the
  // greyscale filter while the layer shows.
  if (l.effect && l.name == game_assets::kLayerGreyscale) d.effect_type = greyscale_effect::kName;
  if (!l.effect)
    for (const PlacedInstance& i : room.instances)
      if (i.layer == l.name) d.instances.push_back(i.id);
  return d;
}

std::vector<std::optional<datafile::RoomDef>> Rooms(const GameTables& t, const std::vector<GameRoom>& rooms,
                                                    const BuildOptions& options,
                                                    std::vector<datafile::CodeEntryDef>* code) {
  const std::map<std::string, int32_t> objects = ObjectIndices(t.objects);
  std::vector<std::optional<datafile::RoomDef>> out;
  for (const GameRoom& room : rooms) {
    datafile::RoomDef r;
    r.name = room.name;
    r.width = room.width;
    r.height = room.height;
    r.speed = room.speed;
    r.colour = 0;
    r.entry_format = 2;
    if (room.view) {
      r.flags = 1;
      datafile::RoomViewDef v;
      v.visible = true;
      v.w = v.port_w = 960;
      v.h = v.port_h = 720;
      r.views.push_back(v);
    }
    for (const PlacedInstance& i : room.instances) {
      datafile::RoomInstanceDef d;
      d.x = static_cast<int32_t>(i.x);
      d.y = static_cast<int32_t>(i.y);
      d.object = objects.at(i.object);
      d.id = i.id;
      d.xscale = i.xscale;
      d.yscale = i.yscale;
      d.angle = i.angle;
      if (i.piece >= 0) {
        d.pre_create_code = static_cast<int32_t>(code->size());
        code->push_back(Entry(PieceName(room.name, i.piece), options));
      }
      r.instances.push_back(d);
    }
    for (size_t k = 0; k < room.layers.size(); ++k)
      r.layers.push_back(Layer(room.layers[k], static_cast<int32_t>(k + 1), room));
    out.push_back(r);
  }
  return out;
}

}  // namespace

std::string ByteCodeName(const std::string& name) {
  return "bc_" + name;
}

GameRoom FirstRoom() {
  GameRoom room;
  room.name = game_assets::kRoomNames[game_assets::kRoomFirst];
  room.layers = {{game_assets::kLayerInstances, 0, false, true},
                 {game_assets::kLayerGreyscale, -100, true, false}};
  room.instances = {{"obj_camera", 100001, 0, 0}};
  return room;
}

void Add_Probe(GameTables* tables, std::vector<GameRoom>* rooms) {
  ObjectRow probe;
  for (const ObjectRow& o : tables->objects) probe.index = std::max(probe.index, o.index);
  ++probe.index;
  probe.name = kProbeObject;
  probe.visible = probe.persistent = true;
  probe.events = {"Create_0", "Step_2", "Other_3", "Draw_75", "Draw_77"};
  tables->objects.push_back(probe);
  if (rooms->empty()) return;
  GameRoom& first = rooms->front();
  int32_t id = 0;
  for (const GameRoom& r : *rooms)
    for (const PlacedInstance& i : r.instances) id = std::max(id, i.id);
  // After the director on its layer: its GUI is drawn before the probe's.
  first.instances.push_back({kProbeObject, id + 1, 0, 0});
}

bool Build_Game(const GameTables& t, const std::vector<GameRoom>& rooms, const BuildOptions& options,
                std::vector<uint8_t>* image, std::string* error) {
  if (!Check_Game(t, rooms, options.modelsFolder, error)) return false;
  // The ef_bw layers name the greyscale filter, which finds its shader by
  // name at run time: a table without it would leave them doing nothing.
  if (std::none_of(t.shaders.begin(), t.shaders.end(),
                   [](const ShaderRow& s) { return s.name == greyscale_effect::kShader; })) {
    *error = std::string("shader ") + greyscale_effect::kShader +
             ": the greyscale layer filter's shader is missing";
    return false;
  }
  for (const ShaderRow& s : t.shaders) {
    if (s.name.empty()) continue;
    const size_t k = static_cast<size_t>(s.index);
    if (k >= options.shaders.size() || options.shaders[k].absent || options.shaders[k].name != s.name) {
      *error = "shader " + std::to_string(s.index) + " " + s.name + ": not built";
      return false;
    }
  }
  try {
    DataWriter w;
    datafile::HeaderDef header;
    header.version = kFormat;
    header.game_name = HeaderValue(t, "game_name", "game");
    header.display_name = HeaderValue(t, "display_name", "");
    header.window_width = game_assets::kWindowWidth;
    header.window_height = game_assets::kWindowHeight;
    header.game_speed = static_cast<float>(game_assets::kGameSpeed);
    header.last_instance_id = LastInstanceId(t, rooms);
    for (size_t k = 0; k < rooms.size(); ++k) header.room_order.push_back(static_cast<int32_t>(k));
    datafile::WriteGEN8(w, header);

    Pictures pictures;
    if (!PackPictures(w, t, options, &pictures, error)) return false;
    datafile::WriteSPRT(
        w,
        Slots<datafile::SpriteDef>(
            t.sprites, [&](const SpriteRow& s, size_t k) { return Sprite(s, pictures.spriteFrames[k]); }),
        true);
    datafile::WriteFONT(w,
                        Slots<datafile::FontDef>(t.fonts,
                                                 [&](const FontRow& f, size_t k) {
                                                   return Font(f, pictures.rasters[k], pictures.fontPages[k]);
                                                 }),
                        kFormat);
    if (!WriteSounds(w, t, options, error)) return false;
    datafile::WriteSHDR(w, options.shaders);
    const datafile::EffectDef effects[] = {{greyscale_effect::kName, greyscale_effect::kDescription}};
    datafile::WriteFEDS(w, effects);
    // The curve chunk stands before any sequence data, whose embedded curves
    // would otherwise take the chunk's ids.
    datafile::WriteACRV(w, {});
    // Sequences before rooms, whose sequence lists name them.
    datafile::WriteSEQN(w, {});

    std::vector<datafile::CodeEntryDef> code;
    datafile::WriteOBJT(w, Objects(t, options, &code), kFormat);
    datafile::WriteROOM(w, Rooms(t, rooms, options, &code), kFormat);
    std::vector<int32_t> globals;
    std::map<std::string, int32_t> globalEntries;
    for (const std::string& file : t.globalScripts) {
      globals.push_back(static_cast<int32_t>(code.size()));
      globalEntries[file] = globals.back();
      code.push_back(Entry("tql_GlobalScript_" + file, options));
    }
    std::vector<std::optional<datafile::ScriptDef>> scripts;
    for (const std::string& name : t.scripts) {
      scripts.push_back(datafile::ScriptDef{name, static_cast<int32_t>(code.size())});
      code.push_back(Entry("tql_Script_" + name, options));
    }
    for (const std::string& file : t.staticGlobals)
      scripts.push_back(datafile::ScriptDef{file, globalEntries[file]});
    datafile::CodeReferences refs = datafile::WriteCODE(w, code, kFormat);
    datafile::WriteVARI(w, {}, refs.variables, kFormat);
    datafile::WriteFUNC(w, refs.functions, {}, kFormat);
    datafile::WriteSCPT(w, scripts);
    datafile::WriteGLOB(w, globals);
    datafile::WriteTXTR(w, datafile::PagesToTextures(pictures.pages, [](const datafile::PagePixels& page) {
                          std::vector<uint8_t> out;
                          QOI_EncodePacked(reinterpret_cast<const uint8_t*>(page.pixels.data()), page.width,
                                           page.height, &out);
                          return out;
                        }));
    w.StringTable();
    *image = w.Finish();
  } catch (const datafile::WriterError& e) {
    *error = std::string("writer: ") + e.what();
    return false;
  }
  return true;
}

void Font_Edge(const fontraster::Raster& raster, datafile::PackImage* image) {
  const int w = raster.width, h = raster.height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int rim = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && nx < w && ny >= 0 && ny < h) rim = std::max<int>(rim, raster.alpha[ny * w + nx]);
        }
      const int own = raster.alpha[y * w + x];
      const uint32_t grey = rim == 0 ? 0 : static_cast<uint32_t>((own * 255 + rim / 2) / rim);
      image->pixels[y * w + x] = static_cast<uint32_t>(rim) << 24 | grey << 16 | grey << 8 | grey;
    }
}

}  // namespace gamedata
