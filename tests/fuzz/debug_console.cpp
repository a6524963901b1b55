// Bytes as a command line through the console's tokenizer (every word must
// lie inside the line and end there), and as pasted text through a section
// that holds one control of every kind.
#include "debug/debug_console.h"

#include <cstring>
#include <vector>

#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"
#include "debug/dbg_ref.h"
#include "debug/debug_controls.h"
#include "debug/debug_view.h"
#include "ds_fuzz_env.h"

namespace {

KKObjectBase* g_holder = nullptr;

int32_t RefIndex(const char* name, const RValue& value) {
  const int32_t slot = Code_Variable_FindAllocSlot(name);
  g_holder->SetVariable(slot, kNoArrayIndex, &value);
  return DbgRef_CreateVariable(name, g_holder, slot, kNoArrayIndex);
}

DbgRef* Ref(const char* name, const RValue& value) {
  return DbgRef_At(RefIndex(name, value));
}

DBGSection* MakeSection() {
  RValue holder;
  g_holder = Struct_New(&holder);
  ObjectContainer_Add(g_holder);
  auto* s = new DBGSection("fuzz");
  s->Append(new DBGCheckBox("c", Ref("c", RValue(true))));
  s->Append(new DBGColour("k", Ref("k", RValue(255.0))));
  s->Append(new DBGDropDown("d", Ref("d", RValue(1.0)), "a,b:5,c"));
  s->Append(new DBGDropDown("e", Ref("e", RValue(1.0)), std::vector<RValue>{RValue(1.0), RValue("x")},
                            std::vector<std::string>{"one"}));
  s->Append(new DBGSlider("s", Ref("s", RValue(0.5)), 0, 1));
  s->Append(new DBGSliderInt("i", Ref("i", RValue(3.0)), 0, 10));
  s->Append(new DBGSprite("p", Ref("p", RValue(0.0)), Ref("f", RValue(0.0))));
  s->Append(new DBGTextInput("t", Ref("t", RValue("text"))));
  s->Append(new DBGWatch("w", Ref("w", RValue(1.0))));
  s->Append(new DBGText("fixed", nullptr));
  s->Append(new DBGSameLine());
  RValue array;
  RValue_NewArray(&array, 2);
  const int32_t a = RefIndex("a", array);
  // Two elements of one array share its name.
  s->Append(new DBGSlider("a0", DbgRef_At(DbgRef_CreateElement(a, 0)), 0, 1));
  s->Append(new DBGSlider("a1", DbgRef_At(DbgRef_CreateElement(a, 1)), 0, 1));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DsFuzz_Init();
  static DBGSection* section = MakeSection();
  ErrorSuppressGuard quiet;
  std::vector<char> line(data, data + size);
  line.push_back('\0');
  int argc = 0;
  char** argv = nullptr;
  DebugConsole_Tokenize(line.data(), static_cast<int>(size), &argc, &argv);
  for (int i = 0; i < argc; ++i) {
    if (argv[i] < line.data() || argv[i] > line.data() + size) __builtin_trap();
    if (std::memchr(argv[i], '\0', static_cast<size_t>(line.data() + size + 1 - argv[i])) == nullptr)
      __builtin_trap();
  }
  DebugConsole_FreeWords(argv);
  const std::string text = DsFuzz_Text(data, size);
  section->PasteText(text.c_str());
  const std::string copied = section->CopyText();
  if (!section->PasteText(copied.c_str())) __builtin_trap();
  DsFuzz_CleanUp();
  return 0;
}
