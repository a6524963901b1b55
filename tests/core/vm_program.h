#pragma once
// Byte-code programs for the interpreter's tests: code entries assembled
// with the data-file writer into CODE, FUNC, VARI, STRG and SCPT chunks, then
// read back the way the game-data loader reads them (reference chains
// resolved to ids, older opcodes rewritten) into the runtime's own tables:
// the code entries and the script table (byte-code mode) and the string
// table, which the interpreter reads as in a running game. Runs go through
// VM_Execute.
//
// Names: every code entry is also a script of the same index (script id
// 100000 + index); functions resolve through Code_Function_Find (scripts
// first, then builtins); local variables get slots 0, 1, ... in order of
// first use; every other variable a user id. A child entry (a start offset
// in its parent's byte code) is given its parent's block, which the game's
// own loader leaves out.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/code/code.h"
#include "core/vm/exec/vm_exec.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/code/code_chunks.h"

class VMProgram {
 public:
  struct Entry {
    std::string name;
    datafile::CodeBlob code;
    uint16_t locals = 0;
    uint16_t argumentWord = 0;
    int32_t parent = -1;
    uint32_t startOffset = 0;
    // Debug data: {byte-code offset, source position} pairs sorted by
    // offset, and the source text (none when empty).
    std::vector<std::pair<int32_t, int32_t>> positions = {};
    std::string source = {};
  };

  // Writes and loads the entries; formatVersion below 15 gives the older layout.
  explicit VMProgram(std::vector<Entry> entries, uint8_t formatVersion = 17);
  ~VMProgram();
  VMProgram(const VMProgram&) = delete;
  VMProgram& operator=(const VMProgram&) = delete;

  // The interpreter's view of entry name's (index's) code object.
  VMCode* Code(const std::string& name);
  VMCode* CodeAt(int32_t index);
  // Frees the byte code of entry name's code object (VMCode_Free): the
  // object is left without any, as the interpreter then finds it.
  void FreeCode(const std::string& name);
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
  // Frees the scripts and their code objects and empties the tables.
  void Uninstall();
  void ResolveVariables(size_t chunk, size_t size, bool newer);
  void FUNC_Load(size_t chunk, size_t size, bool newer);
  void ReadCodeEntries(size_t chunk, bool newer);
  void ReadStrings(size_t chunk);
  void LoadScripts(size_t chunk, size_t size);

  std::vector<Entry> entries_;
  std::vector<uint8_t> image_;
  std::vector<CodeEntryInfo> infos_;
  std::vector<std::vector<uint32_t>> debug_;  // each entry's debug record, word-aligned
  std::vector<const char*> strings_;
  std::map<std::string, int32_t> locals_;
  size_t codeChunk_ = 0, codeChunkSize_ = 0;
};
