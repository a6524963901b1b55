#pragma once
// The black-and-white agreement's layer filter: its name (its shader is the
// name followed by "_shader", shaders/fx_greyscale_shader.vsh and .fsh) and
// the description the data file's effects chunk carries for it.
namespace greyscale_effect {

inline constexpr const char* kName = "fx_greyscale";
inline constexpr const char* kShader = "fx_greyscale_shader";
inline constexpr const char* kDescription =
    R"({"name": "fx_greyscale", "displayname": "Greyscale", "type": "filter", "parameters": [)"
    R"({"name": "g_Amount", "displayname": "Amount", "type": "float", "elements": 1, "default": 1, "min": 0, "max": 1}]})";

}  // namespace greyscale_effect
