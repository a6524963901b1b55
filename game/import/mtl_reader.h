#pragma once
// The material-library reader under texpack_load_mtl: lines of material
// names, ambient colours, alphas and texture images, read without touching
// runtime state so that the script and the fuzz target share it.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mtl {

struct Texture {
  std::string material;
  std::string file;  // the image's file name as the line gives it (folders cut later)
  std::string name;  // the file name without folder and extension: the sprite's key
};

struct Library {
  std::vector<Texture> textures;                          // in file order, every texture line
  std::map<std::string, std::string> textureOf;           // material -> texture name, later lines win
  std::map<std::string, std::array<double, 4>> colourOf;  // material -> red, green, blue, alpha
  std::string error;                                      // why the read stopped, when it did
};

// The file name of a path: the text after its last folder separator.
std::string_view FileName(std::string_view path);

// One line (without its line end) read into the library; false with the
// error text for a colour line short of numbers or holding no number.
bool ReadLine(std::string_view line, std::string* current, Library* out);

// A whole text, line by line.
bool Read(std::string_view text, Library* out);

}  // namespace mtl
