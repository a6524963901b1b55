// The runner's walks of the function and variable reference chains over
// chunks written by the writer: every occurrence gets its id, in both
// layouts, and damaged chunks fail with a message instead of writing
// outside the image.
#include "shell/data/code_references.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shell/data/gamedata_container.h"
#include "shell/writer/code/code_chunks.h"

namespace {

using datafile::Asm;
using datafile::VmType;

uint32_t Word(const std::vector<uint8_t>& image, size_t at) {
  uint32_t v;
  std::memcpy(&v, image.data() + at, 4);
  return v;
}

void Put(std::vector<uint8_t>& image, size_t at, uint32_t v) {
  std::memcpy(image.data() + at, &v, 4);
}

// One entry that calls "alpha" twice and "beta" once, pushes a reference to
// "beta" (newer layout), and reads and writes the variables "hp", "x" and
// "y" (an older chunk under 32 bytes would resolve nothing).
struct Program {
  std::vector<uint8_t> image;
  std::map<std::string, std::vector<size_t>> functionSites;  // occurrence offsets
  std::map<std::string, std::vector<size_t>> variableSites;
  ChunkSpan func{}, vari{};

  explicit Program(uint8_t version, int32_t instances = 0) {
    Asm a;
    // Only instructions that have an older form, but for the reference push.
    const int16_t self = datafile::vmscope::kSelf;
    a.Call("alpha", 0).PopVar(self, "x").Call("beta", 0).PopVar(self, "x").Call("alpha", 0).PopVar(self, "x");
    if (version >= 15) a.PushFunction("beta").PopVar(self, "x");
    a.PushVar(self, "hp").PopVar(self, "x").PushVar(self, "hp").PopVar(self, "y").Exit();
    datafile::CodeEntryDef e;
    e.name = "main";
    e.code = a.Finish();
    datafile::DataWriter w;
    datafile::CodeReferences refs = datafile::WriteCODE(w, std::vector{e}, version);
    datafile::WriteVARI(w, {3, instances, 0}, refs.variables, version);
    datafile::WriteFUNC(w, refs.functions, {}, version);
    image = w.Finish();
    for (const auto& f : refs.functions)
      for (auto label : f.occurrences) functionSites[f.name].push_back(w.LabelOffset(label));
    for (const auto& v : refs.variables)
      for (auto label : v.occurrences) variableSites[v.name].push_back(w.LabelOffset(label));
    gamedata::Container_Walk(image, [&](const gamedata::Chunk& c) {
      if (std::string(c.name) == "FUNC") func = {c.offset + 8, c.size};
      if (std::string(c.name) == "VARI") vari = {c.offset + 8, c.size};
    });
  }
};

const std::map<std::string, int32_t> kFunctionIds = {{"alpha", 7}, {"beta", 100002}};

FunctionResolver Functions() {
  return [](const char* name, int32_t* id) {
    auto it = kFunctionIds.find(name);
    if (it == kFunctionIds.end()) return false;
    *id = it->second;
    return true;
  };
}

struct VariableLog {
  std::vector<std::vector<int32_t>> sizes;
  std::vector<std::pair<std::string, int32_t>> asked;
};

VariableResolvers Variables(VariableLog* log) {
  VariableResolvers r;
  r.size = [log](int32_t g, int32_t i, int32_t l, int32_t room) { log->sizes.push_back({g, i, l, room}); };
  r.byKind = [log](const char* name, int32_t kind) {
    log->asked.emplace_back(name, kind);
    return std::string(name) == "hp" ? 100000 : 100001;
  };
  r.byName = [log](const char* name) {
    log->asked.emplace_back(name, 0);
    return std::string(name) == "hp" ? 100000 : 100001;
  };
  return r;
}

class FunctionChains : public ::testing::TestWithParam<uint8_t> {};

TEST_P(FunctionChains, EveryOccurrenceTakesItsId) {
  const bool newer = GetParam() >= 15;
  Program p(GetParam());
  std::string error;
  ASSERT_TRUE(FUNC_ResolveChains(p.image, p.func, newer, Functions(), &error)) << error;
  ASSERT_EQ(p.functionSites["alpha"].size(), 2u);
  ASSERT_EQ(p.functionSites["beta"].size(), newer ? 2u : 1u);
  for (const auto& [name, sites] : p.functionSites) {
    for (size_t site : sites) {
      // The newer layout's occurrence is the chain word; the older one's
      // chain word follows the instruction.
      uint32_t value = Word(p.image, newer ? site : site + 4);
      EXPECT_EQ(value & 0x00FFFFFFu, static_cast<uint32_t>(kFunctionIds.at(name))) << name;
    }
  }
  // The reference push carries the reference flags in the newer layout.
  if (newer) {
    EXPECT_EQ(Word(p.image, p.functionSites["beta"][1]) & 0xFF000000u, 0x06000000u);
  }
  EXPECT_EQ(Word(p.image, newer ? p.functionSites["beta"][0] : p.functionSites["beta"][0] + 4), 100002u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FunctionChains, ::testing::Values(uint8_t{14}, uint8_t{17}));

TEST(FunctionChainErrors, AnUnknownNameIsReportedByName) {
  Program p(17);
  std::string error;
  auto onlyAlpha = [](const char* name, int32_t* id) {
    *id = 7;
    return std::string(name) == "alpha";
  };
  EXPECT_FALSE(FUNC_ResolveChains(p.image, p.func, true, onlyAlpha, &error));
  EXPECT_EQ(error, "Error on load\nUnable to find function beta\n");
}

// Record fields of the newer FUNC chunk: +4 + 12 i {name, count, first}.
TEST(FunctionChainErrors, DamagedRecordsFailWithoutWritingOutside) {
  struct Case {
    const char* name;
    size_t field;  // from the chunk data
    uint32_t value;
  };
  const Case cases[] = {
      {"first occurrence past the end", 4 + 8, 0xFFFFFF00u},
      {"occurrence count larger than the file", 4 + 4, 0x40000000u},
      {"record count past the chunk", 0, 1000},
      {"name outside the file", 4, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    Program p(17);
    Put(p.image, p.func.offset + c.field, c.value);
    std::string error;
    EXPECT_FALSE(FUNC_ResolveChains(p.image, p.func, true, Functions(), &error)) << c.name;
    EXPECT_NE(error.find("Error on load\n"), std::string::npos) << c.name;
  }
}

TEST(FunctionChainErrors, ADistanceLeavingTheImageStopsTheWalk) {
  Program p(17);
  size_t first = p.functionSites["alpha"][0];
  Put(p.image, first, 0x7FFFFFF0u);  // the distance to the next occurrence
  std::string error;
  EXPECT_FALSE(FUNC_ResolveChains(p.image, p.func, true, Functions(), &error));
  EXPECT_EQ(error, "Error on load\nDamaged function reference chain of alpha\n");
}

class VariableChains : public ::testing::TestWithParam<uint8_t> {};

TEST_P(VariableChains, EveryOccurrenceKeepsItsFlagsAndTakesItsId) {
  const bool newer = GetParam() >= 15;
  Program p(GetParam());
  std::vector<uint32_t> flags;
  for (size_t site : p.variableSites["hp"]) flags.push_back(Word(p.image, site + 4) & 0xF8000000u);
  VariableLog log;
  std::string error;
  ASSERT_TRUE(VARI_ResolveChains(p.image, p.vari, newer, Variables(&log), &error)) << error;
  ASSERT_EQ(p.variableSites["hp"].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    uint32_t ref = Word(p.image, p.variableSites["hp"][i] + 4);
    EXPECT_EQ(ref & 0x07FFFFFFu, 100000u);
    EXPECT_EQ(ref & 0xF8000000u, flags[i]);
  }
  EXPECT_EQ(Word(p.image, p.variableSites["x"][0] + 4) & 0x07FFFFFFu, 100001u);
  if (newer) {
    // An instance count of 0 reads as 2; room for (size + 7) / 20 names.
    ASSERT_EQ(log.sizes.size(), 1u);
    EXPECT_EQ(log.sizes[0], (std::vector<int32_t>{3, 2, 0, static_cast<int32_t>((p.vari.size + 7) / 20)}));
  } else {
    EXPECT_TRUE(log.sizes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, VariableChains, ::testing::Values(uint8_t{14}, uint8_t{17}));

TEST(VariableChainEdges, AChunkUnder32BytesSizesNothingAndResolvesNothing) {
  Program p(17);
  std::vector<uint8_t> before = p.image;
  VariableLog log;
  std::string error;
  ASSERT_TRUE(VARI_ResolveChains(p.image, {p.vari.offset, 31}, true, Variables(&log), &error));
  EXPECT_EQ(log.sizes, (std::vector<std::vector<int32_t>>{{0, 0, 0, 0}}));
  EXPECT_TRUE(log.asked.empty());
  EXPECT_EQ(p.image, before);
}

TEST(VariableChainEdges, AFailedLookupIsReportedByName) {
  Program p(17);
  VariableResolvers r = Variables(nullptr);
  r.size = [](int32_t, int32_t, int32_t, int32_t) {};
  r.byKind = [](const char*, int32_t) { return -1; };
  std::string error;
  EXPECT_FALSE(VARI_ResolveChains(p.image, p.vari, true, r, &error));
  EXPECT_EQ(error, "Error on load\nUnable to find variable x\n");  // the first record
}

// A count beyond the records the chunk holds is damage: nothing is sized by
// it (a globals count of 2^31 would otherwise size the tables).
TEST(VariableChainEdges, CountsBeyondTheRecordsAreRefusedBeforeSizing) {
  for (size_t which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    Program p(17);
    Put(p.image, p.vari.offset + 4 * which, 0x7FFFFFFFu);
    VariableLog log;
    std::string error;
    EXPECT_FALSE(VARI_ResolveChains(p.image, p.vari, true, Variables(&log), &error));
    EXPECT_EQ(error, "Error on load\nThe variable counts exceed the variable records\n");
    EXPECT_TRUE(log.sizes.empty());
  }
}

TEST(VariableChainEdges, ADistanceLeavingTheImageStopsTheWalk) {
  Program p(17);
  size_t site = p.variableSites["hp"][0];
  Put(p.image, site + 4, (Word(p.image, site + 4) & 0xF0000000u) | 0x07FFFFF0u);
  VariableLog log;
  std::string error;
  EXPECT_FALSE(VARI_ResolveChains(p.image, p.vari, true, Variables(&log), &error));
  EXPECT_EQ(error, "Error on load\nDamaged variable reference chain of hp\n");
}

}  // namespace
