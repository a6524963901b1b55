#pragma once
// Shader assets (SHDR): count, then count entry offsets (0 = no entry, which
// takes no shader id). An entry: name, type word (bit 31: extended), six
// unused block offsets, the vertex and pixel block offsets, the attribute
// count and the attribute name offsets; an extended entry follows with its
// version and, from version 1, four (offset, size) pairs, from version 2 two
// more.
//
// A block is a 52-byte header {header word, constant-buffer count, uniform
// count, sampler count, unused count, attribute count, code size, and the
// offsets of the five tables and of the code}, then the tables (20-, 32-,
// 12- and 20-byte entries), their names and the GLSL text, offsets counted
// from the block's first byte. A block without its partner holds the
// compile error of its stage as a NUL-terminated text instead.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"

namespace datafile {

struct ShaderStageDef {
  struct Buffer {
    std::string name;
    int slot = 0;
    int size = 0;
  };
  struct Uniform {
    std::string name;
    int buffer = 0;  // index among this stage's buffers
    int offset = 0, size = 0, kind = 1, columns = 1, rows = 1, elements = 0;
  };
  struct Sampler {
    std::string name;
    int reg = 0;
  };
  struct Attribute {
    std::string semantic;
    int index = 0;
  };
  std::string code;  // GLSL text
  std::vector<Buffer> buffers;
  std::vector<Uniform> uniforms;
  std::vector<Sampler> samplers;
  std::vector<Attribute> attributes;
};

struct ShaderDef {
  bool absent = false;  // written as an entry offset of 0
  std::string name;
  int type = 2;
  std::optional<ShaderStageDef> vertex, pixel;
  // A lone block's compile error (only one of vertex or pixel present).
  std::string error;
  std::vector<std::string> attributes;
  int version = -1;  // -1: a plain entry
};

// The bytes of one block.
std::vector<uint8_t> ShaderBlockBytes(const ShaderStageDef& stage);
void WriteSHDR(DataWriter& w, std::span<const ShaderDef> shaders);

}  // namespace datafile
