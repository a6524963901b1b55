#pragma once
// Chunks of the debug-information file (".kkdebug" beside the game file), a
// FORM container written with its own DataWriter.
//
// DBGI: count t, t indices, count u, u offsets; the debug record of code
// entry i is at offsets[indices[i]] (0 for none). A record is a count n of
// 32-bit words, the n words of the position table ({byte-code offset,
// source position} pairs, sorted by offset), then the code's source text
// ending with a zero byte. Entry i's index is i.
// SCPT: a count, then that many text references (the runner keeps only a
// pointer past the first word; a counted list is this file's usual shape).
// INST: a count, then per placed instance with creation code the reference
// of its name.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct CodeDebugDef {
  std::vector<std::pair<int32_t, int32_t>> positions;  // {byte-code offset, source position}
  std::string source;
};

void WriteDBGI(DataWriter& w, Slots<CodeDebugDef> per_code_entry);
void WriteDebugSCPT(DataWriter& w, std::span<const std::string> texts);
void WriteINST(DataWriter& w, std::span<const std::string> instance_names);

}  // namespace datafile
