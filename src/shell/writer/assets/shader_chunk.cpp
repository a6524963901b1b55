#include "shell/writer/assets/shader_chunk.h"

#include <cstring>

namespace datafile {
namespace {

constexpr uint32_t kHeader = 52;

struct BlockBuilder {
  std::vector<uint8_t> bytes;
  std::vector<std::pair<size_t, std::string>> names;  // word to fill, text

  size_t Word(uint32_t v) {
    size_t at = bytes.size();
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return at;
  }
  void Put(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Name(const std::string& text) { names.push_back({Word(0), text}); }
};

}  // namespace

std::vector<uint8_t> ShaderBlockBytes(const ShaderStageDef& s) {
  BlockBuilder b;
  b.bytes.resize(kHeader, 0);
  b.Put(4, static_cast<uint32_t>(s.buffers.size()));
  b.Put(8, static_cast<uint32_t>(s.uniforms.size()));
  b.Put(12, static_cast<uint32_t>(s.samplers.size()));
  b.Put(20, static_cast<uint32_t>(s.attributes.size()));
  b.Put(24, static_cast<uint32_t>(s.code.size()));
  auto table = [&](size_t at, size_t count) {
    if (count > 0) b.Put(at, static_cast<uint32_t>(b.bytes.size()));
  };
  table(28, s.buffers.size());
  for (const auto& e : s.buffers) {
    b.Name(e.name);
    b.Word(static_cast<uint32_t>(e.slot));
    b.Word(0);
    b.Word(0);
    b.Word(static_cast<uint32_t>(e.size));
  }
  table(32, s.uniforms.size());
  for (const auto& u : s.uniforms) {
    b.Name(u.name);
    for (int v : {u.buffer, u.offset, u.size, u.kind, u.columns, u.rows, u.elements})
      b.Word(static_cast<uint32_t>(v));
  }
  table(36, s.samplers.size());
  for (const auto& e : s.samplers) {
    b.Name(e.name);
    b.Word(static_cast<uint32_t>(e.reg));
    b.Word(0);
  }
  table(44, s.attributes.size());
  for (const auto& a : s.attributes) {
    b.Name(a.semantic);
    b.Word(static_cast<uint32_t>(a.index));
    b.Word(0);
    b.Word(0);
    b.Word(0);
  }
  for (const auto& [at, text] : b.names) {
    if (text.empty()) continue;
    b.Put(at, static_cast<uint32_t>(b.bytes.size()));
    b.bytes.insert(b.bytes.end(), text.begin(), text.end());
    b.bytes.push_back(0);
  }
  b.Put(48, static_cast<uint32_t>(b.bytes.size()));
  b.bytes.insert(b.bytes.end(), s.code.begin(), s.code.end());
  b.bytes.push_back(0);
  return b.bytes;
}

void WriteSHDR(DataWriter& w, std::span<const ShaderDef> shaders) {
  w.BeginChunk("SHDR");
  std::vector<DataWriter::Label> entries;
  for (const ShaderDef& s : shaders) entries.push_back(s.absent ? DataWriter::kNoLabel : w.NewLabel());
  w.OffsetList(entries);
  std::vector<std::pair<DataWriter::Label, std::vector<uint8_t>>> blocks;
  auto block = [&](const std::optional<ShaderStageDef>& stage, bool lone, const std::string& error) {
    if (!stage) return w.OffsetOf(DataWriter::kNoLabel);
    std::vector<uint8_t> bytes;
    if (lone) {
      bytes.assign(error.begin(), error.end());
      bytes.push_back(0);
    } else {
      bytes = ShaderBlockBytes(*stage);
    }
    DataWriter::Label label = w.NewLabel();
    w.OffsetOf(label);
    blocks.push_back({label, std::move(bytes)});
  };
  for (size_t i = 0; i < shaders.size(); ++i) {
    const ShaderDef& s = shaders[i];
    if (s.absent) continue;
    w.Bind(entries[i]);
    w.String(s.name);
    w.U32(static_cast<uint32_t>(s.type) | (s.version >= 0 ? 0x80000000u : 0));
    for (int k = 0; k < 6; ++k) w.U32(0);
    const bool lone = !s.vertex || !s.pixel;
    block(s.vertex, lone, s.error);
    block(s.pixel, lone, s.error);
    w.U32(static_cast<uint32_t>(s.attributes.size()));
    for (const std::string& a : s.attributes) w.String(a);
    if (s.version >= 0) {
      w.U32(static_cast<uint32_t>(s.version));
      if (s.version >= 1) w.Zeros(32);
      if (s.version >= 2) w.Zeros(16);
    }
  }
  for (auto& [label, bytes] : blocks) {
    w.Align(4);
    w.Bind(label);
    w.Bytes(bytes);
  }
  w.EndChunk();
}

}  // namespace datafile
