#pragma once
// Byte code carries no line numbers: with the game's debug data each code
// object has a position table (byte-code offset -> character position in
// its source text) and the source text, whose "#line" directives name the
// file and line that a stretch of the text came from.
#include <cstdint>

#include "core/vm/exec/vm_buffer.h"

// One record of a position table; the table is a VMBuffer of such records,
// sorted by offset (size / 8 of them).
struct CodeDebugEntry {
  int32_t offset;    // byte offset of an instruction
  int32_t position;  // code point index in the UTF-8 source text
};

struct CodeLineMapEntry {
  int32_t start;     // code point index where the line starts
  int32_t line;      // line number
  const char* file;  // the directive's file name, or null
};

// Lines of one source text: count entries plus a sentinel.
struct CodeLineMap {
  int32_t count = 0;
  int64_t length = 0;
  CodeLineMapEntry* entries = nullptr;
};

// The last record whose offset is at most offset; null for no table or
// when the first record lies beyond it.
const CodeDebugEntry* Code_FindDebugEntry(const VMBuffer* table, int32_t offset);
// The line holding the record's position, or -1; fileOut (when given)
// receives a copy of the line's file name when it has one.
int32_t Code_GetSourceLine(const CodeDebugEntry* entry, const char* text, char** fileOut = nullptr);
// The text of that line (at most 255 bytes) in a buffer the next call
// overwrites; "<unknown source line>" for a null record.
const char* Code_GetSourceLineText(const CodeDebugEntry* entry, const char* text);
void Code_BuildLineMap(CodeLineMap* map, const char* text);
