#pragma once
// The OBJ text reader under the import scripts: lines of positions, normals,
// texture coordinates, faces, material use and the material library, read
// into 44-byte library vertices, one part per material. It touches no
// runtime state, so the scripts, the fuzz target and the benchmark share it.
//
// Numbers read as the runtime's `real` reads text: the number at the start
// of a field, whatever follows ignored; a field that starts with no number
// stops the read with the runtime's conversion error text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace obj {

// One triangle corner: position, normal and texture-coordinate index, each
// the file's 1-based index less one (a negative file index by magnitude).
using Corner = std::array<double, 3>;

// The numbers of a "v", "vn" or "vt" line, the keyword dropped; false with
// the error text when a field is no number.
bool ReadNumbers(std::string_view line, std::vector<double>* out, std::string* error);

// The corners of an "f" line appended as a reversed fan around corner 0;
// false with the error text when a field is no number (nothing appended).
bool ReadFace(std::string_view line, std::vector<Corner>* out, std::string* error);

struct Model {
  std::vector<std::vector<uint8_t>> parts;  // 44 bytes a corner, in corner order
  std::vector<std::string> materials;       // part i uses materials[i]
  std::string library;                      // the material library's file name, or empty
  std::string error;                        // why the read stopped, when it did
};

// The whole text. Faces before the first material use stay in part 0 with
// that material's faces; a last line without a line end is read too.
bool Read(std::string_view text, Model* out);

}  // namespace obj
