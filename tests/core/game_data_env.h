#pragma once
// A small game data file built with the data-file writer, and the chunks of
// it that the script runtime reads.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/code/code.h"
#include "core/code/code_descriptor.h"
#include "core/code/script.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/code/script_chunk.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/list_chunks.h"

// The body of the first chunk with the tag; empty when there is none.
inline std::span<const uint8_t> ChunkBody(const std::vector<uint8_t>& image, const char* tag) {
  const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(image, tag);
  if (!chunk) return {};
  return {image.data() + chunk->data, chunk->size};
}

// Code entries with these names, each with a few bytes of byte code.
inline std::vector<datafile::CodeEntryDef> CodeEntries(std::initializer_list<const char*> names) {
  std::vector<datafile::CodeEntryDef> entries;
  for (const char* name : names) {
    datafile::CodeEntryDef e;
    e.name = name;
    e.code.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    e.argument_word = 0x2002;  // two arguments, flag bit 0
    e.locals = 3;
    entries.push_back(e);
  }
  return entries;
}

// A script table of these names (an empty name is an empty slot), loaded
// from an SCPT chunk of their own; the table's names point into the image,
// which lives until the next call.
inline void LoadScriptNames(const std::vector<std::string>& names) {
  static std::vector<uint8_t> image;
  datafile::DataWriter w;
  std::vector<std::optional<datafile::ScriptDef>> scripts;
  for (const std::string& name : names) {
    if (name.empty()) {
      scripts.push_back(std::nullopt);
    } else {
      scripts.push_back(datafile::ScriptDef{name, 0});
    }
  }
  datafile::WriteSCPT(w, scripts);
  w.StringTable();
  Script_FreeTable();
  image = w.Finish();
  std::span<const uint8_t> scpt = ChunkBody(image, "SCPT");
  ASSERT_TRUE(Script_Load(scpt.data(), scpt.size(), image.data(), image.size()));
}

// Reads the image's code entries, links them to the compiled functions
// registered in the program and loads its scripts.
inline void LoadCompiledScripts(const std::vector<uint8_t>& image, std::vector<CodeEntryInfo>* entries,
                                CompiledCodeDescriptor* descriptor) {
  std::span<const uint8_t> code = ChunkBody(image, "CODE");
  ASSERT_TRUE(Code_ReadCodeEntries(code.data(), code.size(), image.data(), image.size(), 15, entries));
  std::vector<const char*> names;
  for (const CodeEntryInfo& e : *entries) names.push_back(e.name);
  Code_InitCompiledDescriptor(descriptor);
  Code_LinkCodeEntries(names);
  std::span<const uint8_t> scpt = ChunkBody(image, "SCPT");
  ASSERT_TRUE(Script_Load(scpt.data(), scpt.size(), image.data(), image.size()));
}
