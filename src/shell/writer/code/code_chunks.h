#pragma once
// The code chunk (CODE) and the two chunks that resolve names inside it:
// function references (FUNC) and variable references (VARI).
//
// CODE: count, then count offsets of code entries.
//   Format 15 and later, 20-byte entries (the locals count and argument word
//   take +8 and +10, the only bytes between the named fields): +0 name, +4 length of the byte code
//   in bytes, +8 16-bit locals count, +10 16-bit argument word (bits 0-12
//   argument count, 13-15 flags), +12 signed distance from this word to the
//   byte code, +16 start offset: a child entry shares its parent's byte code
//   and starts at this offset; the runner's code walk passes over entries
//   whose start offset is not 0. The byte code blocks sit between the offset
//   list and the entries, each on a 4-byte boundary.
//   Older formats: +0 name, +4 length, +8 the byte code itself, written in
//   the older opcode numbering; no locals, arguments or children.
//
// Every occurrence of a function or variable forms a chain through the byte
// code, in file order: each occurrence's chain word holds the distance to the
// next occurrence (0 for the last), which the runner replaces by the id.
//   FUNC, format 15 and later: the occurrence is the extra word of the call
//   (or pushref); the chain word is that word. Older: the occurrence is the
//   instruction word and the chain word the extra word after it.
//   VARI: the occurrence is the instruction word; the chain word is the
//   reference after it, whose low 28 bits (older formats: 29) hold the
//   distance and whose top bits keep the reference's flags.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/container/data_writer.h"

namespace datafile {

struct CodeEntryDef {
  std::string name;
  CodeBlob code;  // empty for a child
  uint16_t locals = 0;
  uint16_t argument_word = 0;
  int32_t parent = -1;  // index of the entry whose byte code a child shares
  uint32_t start_offset = 0;
};

// Occurrences are labels bound where the FUNC and VARI chunks expect them.
struct FunctionRef {
  std::string name;
  std::vector<DataWriter::Label> occurrences;
};
struct VariableRef {
  std::string name;
  int32_t kind;
  int32_t id;
  std::vector<DataWriter::Label> occurrences;
};
struct CodeReferences {
  std::vector<FunctionRef> functions;  // in order of first occurrence
  std::vector<VariableRef> variables;
};

// Interns the string constants, so it comes before the string table.
CodeReferences WriteCODE(DataWriter& w, std::span<const CodeEntryDef> entries, uint8_t format_version);

// The local-variable names of one code entry (FUNC, format 15 and later).
struct CodeLocalsDef {
  std::string code_name;
  std::vector<std::string> locals;
};

// FUNC. Format 15 and later: record count, 12-byte records {name,
// occurrence count, first occurrence (0 for none)}, then the code-locals
// table: count c, c records {local count n, code entry name, n pairs
// {position of the local, local name}}. Older: the records alone fill the
// chunk, and there are no code locals.
void WriteFUNC(DataWriter& w, std::span<const FunctionRef> functions, std::span<const CodeLocalsDef> locals,
               uint8_t format_version);

struct VariableCounts {
  int32_t globals = 0;
  int32_t instances = 0;
  int32_t max_locals = 0;
};

// VARI. Format 15 and later: the three counts, then 20-byte records {name,
// instance kind, variable id, occurrence count, first occurrence}. Older:
// 12-byte records {name, occurrence count, first occurrence} fill the chunk.
void WriteVARI(DataWriter& w, const VariableCounts& counts, std::span<const VariableRef> variables,
               uint8_t format_version);

}  // namespace datafile
