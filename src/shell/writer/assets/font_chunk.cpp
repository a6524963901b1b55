#include "shell/writer/assets/font_chunk.h"

#include <cmath>

#include "shell/writer/code/slot_labels.h"

namespace datafile {

void WriteFONT(DataWriter& w, Slots<FontDef> fonts, uint8_t formatVersion) {
  const bool newer = formatVersion >= 17;
  std::vector<DataWriter::Label> labels = SlotLabels(w, fonts);
  w.BeginChunk("FONT");
  w.OffsetList(labels);
  for (size_t i = 0; i < fonts.size(); ++i) {
    if (!fonts[i]) continue;
    const FontDef& f = *fonts[i];
    w.Align(4);
    w.Bind(labels[i]);
    w.String(f.name);
    w.String(f.fontName);
    if (newer)
      w.F32(f.size);
    else
      w.I32(static_cast<int32_t>(std::lround(f.size)));
    w.U32(f.bold ? 1 : 0);
    w.U32(f.italic ? 1 : 0);
    w.U32(uint32_t{f.first} | uint32_t{f.charset} << 16 | uint32_t{f.antialiasPlusOne} << 24);
    w.U32(f.last);
    w.OffsetOf(f.entry);
    w.F32(f.scaleX);
    w.F32(f.scaleY);
    if (newer) {
      for (int32_t v : {f.ascenderOffset, f.ascender, f.sdfSpread, f.lineHeight}) w.I32(v);
    }
    w.U32(static_cast<uint32_t>(f.glyphs.size()));
    std::vector<DataWriter::Label> glyphs;
    for (size_t j = 0; j < f.glyphs.size(); ++j) glyphs.push_back(w.NewLabel());
    for (DataWriter::Label l : glyphs) w.OffsetOf(l);
    for (size_t j = 0; j < f.glyphs.size(); ++j) {
      const FontGlyphDef& g = f.glyphs[j];
      w.Bind(glyphs[j]);
      w.U16(g.ch);
      for (int16_t v : {g.x, g.y, g.w, g.h, g.shift, g.offset}) w.I16(v);
      w.I16(static_cast<int16_t>(g.kerning.size()));
      for (const auto& [other, amount] : g.kerning) {
        w.I16(other);
        w.I16(amount);
      }
    }
  }
  w.EndChunk();
}

}  // namespace datafile
