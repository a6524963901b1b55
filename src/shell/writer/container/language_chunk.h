#pragma once
// The language chunk (LANG): entry names shared by every language, and per
// language its name, its region and one text per entry.
//
//   +0 a word the runner does not read, +4 language count L, +8 entry count E,
//   +12 E entry-name references, then per language (E + 2) references:
//   name, region, the E texts.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"

namespace datafile {

struct LanguageDef {
  std::string name;
  std::string region;
  std::vector<std::string> texts;  // one per entry name, in the same order
};

struct LanguageTables {
  uint32_t first_word = 0;  // not read by the runner
  std::vector<std::string> entry_names;
  std::vector<LanguageDef> languages;
};

// Throws WriterError when a language's text count differs from the entry
// count: the reader takes E texts per language from the shared count.
void WriteLANG(DataWriter& w, const LanguageTables& tables);

}  // namespace datafile
