#include "shell/writer/assets/texture_chunks.h"

namespace datafile {

namespace {

std::vector<DataWriter::Label> NewLabels(DataWriter& w, size_t count) {
  std::vector<DataWriter::Label> labels;
  for (size_t i = 0; i < count; ++i) labels.push_back(w.NewLabel());
  return labels;
}

void WriteEntry(DataWriter& w, const TexturePageEntry& e) {
  for (int16_t v : {e.x, e.y, e.w, e.h, e.x_offset, e.y_offset, e.crop_width, e.crop_height, e.original_width,
                    e.original_height, e.texture})
    w.I16(v);
}

}  // namespace

std::vector<DataWriter::Label> WriteTPAG(DataWriter& w, std::span<const TexturePageEntry> entries) {
  std::vector<DataWriter::Label> labels = NewLabels(w, entries.size());
  w.BeginChunk("TPAG");
  w.OffsetList(labels);
  // The runner reads the entries in place as 16-bit words; 22-byte entries
  // keep the alignment that the first one starts with.
  w.Align(4);
  for (size_t i = 0; i < entries.size(); ++i) {
    w.Bind(labels[i]);
    WriteEntry(w, entries[i]);
  }
  w.EndChunk();
  return labels;
}

void WriteTXTR(DataWriter& w, std::span<const TextureDef> textures) {
  std::vector<DataWriter::Label> records = NewLabels(w, textures.size());
  std::vector<DataWriter::Label> images;
  w.BeginChunk("TXTR");
  w.OffsetList(records);
  for (size_t i = 0; i < textures.size(); ++i) {
    const TextureDef& t = textures[i];
    w.Bind(records[i]);
    w.U32(t.flags);
    w.I32(t.mip_setting);
    w.I32(static_cast<int32_t>(t.image.size()));
    w.I32(t.width);
    w.I32(t.height);
    w.I32(t.group_page);
    images.push_back(t.image.empty() ? DataWriter::kNoLabel : w.NewLabel());
    w.OffsetOf(images.back());
  }
  for (size_t i = 0; i < textures.size(); ++i) {
    if (images[i] == DataWriter::kNoLabel) continue;
    w.Bind(images[i]);
    w.Bytes(textures[i].image);
  }
  w.EndChunk();
}

void WriteEMBI(DataWriter& w, std::span<const EmbeddedImageDef> images) {
  w.BeginChunk("EMBI");
  w.U32(1);
  w.U32(static_cast<uint32_t>(images.size()));
  for (const EmbeddedImageDef& image : images) {
    w.StringOrNone(image.name);
    w.OffsetOf(image.entry);
  }
  w.EndChunk();
}

}  // namespace datafile
