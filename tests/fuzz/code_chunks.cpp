// Any bytes read as a data file's code (CODE) with its function (FUNC) and
// variable (VARI) chunks, as the two walks of a load do: the code entries,
// the variable chains, the older byte code's translation, the function
// chains and the code-locals table. The first byte of the input is the
// format version; the rest is a "FORM" container whose first chunk of each
// tag is read (a missing one reads as empty). Chains walk through the
// image and rewrite it, so every step must stay inside it.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/code/code.h"
#include "core/code/variable_names.h"
#include "form_chunk.h"
#include "shell/data/code_fixup.h"
#include "shell/data/code_references.h"

namespace {

struct Body {
  size_t offset = 0, length = 0;
};

Body Find(const std::vector<uint8_t>& image, const char* tag) {
  Body b;
  FuzzFindChunk(image.data(), image.size(), tag, &b.offset, &b.length);
  return b;
}

// Names resolve to small ids; an empty name is unknown, to reach the
// failure paths too.
int32_t IdOf(const char* name) {
  return name[0] == 0 ? -1 : static_cast<int32_t>(std::strlen(name) & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t version = data[0];
  const bool newLayout = version >= 15;
  std::vector<uint8_t> image(data + 1, data + size);
  const Body code = Find(image, "CODE"), vari = Find(image, "VARI"), func = Find(image, "FUNC");
  std::string error;
  std::vector<CodeEntryInfo> entries;
  Code_ReadCodeEntries(image.data() + code.offset, code.length, image.data(), image.size(), version,
                       &entries);
  VariableResolvers variables;
  variables.size = [](int32_t, int32_t, int32_t, int32_t) {};
  variables.byKind = [](const char* name, int32_t) {
    return IdOf(name) < 0 ? -1 : kUserVariableBase + IdOf(name);
  };
  variables.byName = [](const char* name) { return IdOf(name) < 0 ? -1 : kUserVariableBase + IdOf(name); };
  VARI_ResolveChains(image, {vari.offset, vari.length}, newLayout, variables, &error);
  if (code.length > 0) CODE_FixUp(image, code.offset, code.length, version, &error);
  auto resolve = [](const char* name, int32_t* id) {
    *id = IdOf(name);
    return *id >= 0;
  };
  if (FUNC_ResolveChains(image, {func.offset, func.length}, newLayout, resolve, &error) && newLayout) {
    const size_t locals = FUNC_LocalsOffset(image, {func.offset, func.length}, newLayout);
    const size_t end = func.offset + func.length;
    if (locals < end)
      Code_Variable_LoadLocals(image.data() + locals, end - locals, image.data(), image.size());
  }
  Code_Variable_FreeLocals();
  return 0;
}
