#pragma once
// Byte-code programs for the interpreter's tests: code entries assembled
// with the data-file writer into CODE, FUNC, VARI and STRG chunks, then read
// back the way the game-data loader reads them (reference chains resolved
// to ids, older opcodes rewritten) and run through VM_Execute.
//
// Names: every code entry is also a script of the same index (script id
// 100000 + index); functions resolve through Code_Function_Find (scripts
// first, then builtins); local variables get slots 0, 1, ... in order of
// first use; every other variable a user id.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/vm/vm_exec.h"
#include "shell/writer/bytecode_asm.h"
#include "shell/writer/code_chunks.h"

class VMProgram {
 public:
  struct Entry {
    std::string name;
    datafile::CodeBlob code;
    uint16_t locals = 0;
    uint16_t argumentWord = 0;
    int32_t parent = -1;
    uint32_t startOffset = 0;
  };

  // Writes and loads the entries; formatVersion below 15 gives the older layout.
  explicit VMProgram(std::vector<Entry> entries, uint8_t formatVersion = 17);
  ~VMProgram();
  VMProgram(const VMProgram&) = delete;
  VMProgram& operator=(const VMProgram&) = delete;

  VMCode* Code(const std::string& name);
  VMCode* CodeAt(int32_t index);
  int32_t LocalSlot(const std::string& name) const;
  // Runs the named entry; the result (undefined when nothing was returned).
  RValue Run(const std::string& name, KKObjectBase* self = nullptr, std::vector<RValue> args = {},
             KKObjectBase* other = nullptr);
  // The program's image, its references resolved, and its CODE chunk body.
  std::vector<uint8_t>& Image() { return image_; }
  size_t CodeChunk() const { return codeChunk_; }
  size_t CodeChunkSize() const { return codeChunkSize_; }

 private:
  void Load(uint8_t formatVersion);
  // Frees the codes and takes the program out of the lookups it installed.
  void Uninstall();
  void ResolveVariables(size_t chunk, size_t size, bool newer);
  void ResolveFunctions(size_t chunk, size_t size, bool newer);
  void LoadCode(size_t chunk, bool newer);

  std::vector<Entry> entries_;
  std::vector<uint8_t> image_;
  std::vector<std::unique_ptr<VMCode>> codes_;
  std::map<std::string, int32_t> locals_;
  size_t strings_ = 0;  // STRG chunk body
  size_t codeChunk_ = 0, codeChunkSize_ = 0;
};

// Installs the program as the interpreter's script table and string table
// for the lifetime of the fixture that owns it.
VMProgram*& VMProgram_Current();
