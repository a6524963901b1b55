#pragma once
// Plain boxes that stand in for the game's model files until their own
// meshes exist: each in the OBJ text the game's reader takes (positions,
// texture coordinates, normals, triangles of complete corners).
#include <string>

namespace gamedata {

// Writes every file that the table (models.txt) lists into `folder`. False,
// with the file and line, when the table does not parse or a file cannot be
// written.
bool WriteStandInModels(const std::string& table, const std::string& folder, std::string* error);

// One box's OBJ text: width along x, depth along z, height along y (the
// file's up axis), standing on the origin.
std::string BoxObj(double width, double depth, double height);

}  // namespace gamedata
