#pragma once
// Resolving the function (FUNC) and variable (VARI) references inside the
// byte code of the game data. Each referenced name lists its occurrences as
// a chain through the code: the first occurrence's address is in the record,
// and each occurrence's chain word holds the distance to the next one. The
// walk replaces every chain word by the name's id.
//
// The walks trust nothing in the chunk: every record, text and occurrence
// must lie inside the image, and a chain may not claim more occurrences than
// the image has words; otherwise the load fails with a message.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// A chunk's data inside the mutable image.
struct ChunkSpan {
  size_t offset;  // of the data, from the image's start
  size_t size;
};

// Function ids by name: false when the name is unknown.
using FunctionResolver = std::function<bool(const char* name, int32_t* id)>;

// Replaces every function occurrence by its id (newLayout: format version 15
// and later). A name the resolver does not know fails the load with
// "Error on load\nUnable to find function %s\n".
bool FUNC_ResolveChains(std::span<uint8_t> image, ChunkSpan chunk, bool newLayout,
                        const FunctionResolver& resolve, std::string* error);

// Where the code-locals table starts inside the newer FUNC chunk (after the
// records), or the chunk's end when the chunk has none.
size_t FUNC_LocalsOffset(std::span<const uint8_t> image, ChunkSpan chunk, bool newLayout);

// What the variable walk needs of the variable name tables.
struct VariableResolvers {
  // Newer layout: the counts that size the tables, and the room for names.
  std::function<void(int32_t globals, int32_t instances, int32_t maxLocals, int32_t nameRoom)> size;
  // Newer layout: id by name and kind (-6 for builtin variables).
  std::function<int32_t(const char* name, int32_t kind)> byKind;
  // Older layout: id by name.
  std::function<int32_t(const char* name)> byName;
};

// Replaces every variable occurrence's low bits by the variable's id. A
// chunk under 32 bytes sizes the tables to nothing and resolves nothing. A
// negative id fails the load with "Error on load\nUnable to find variable %s\n".
bool VARI_ResolveChains(std::span<uint8_t> image, ChunkSpan chunk, bool newLayout,
                        const VariableResolvers& resolve, std::string* error);
