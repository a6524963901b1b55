// Ini text from any bytes: parsed as a text given to the ini reader, a key
// written, then rendered back and parsed again. Names are not escaped, so a
// hostile name may change the text's shape on the second parse; only memory
// safety is checked: the sanitizers watch the parser's every step over the
// raw bytes (NULs, unclosed quotes and headers, lines without "=").
#include "io/files/ini_file.h"

#include <cstdint>
#include <cstring>

#include "core/memory/memory_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  IniFile ini;
  ini.InitFromBytes(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  ini.WriteString("fuzz", "key", "value");
  char* text = ini.Save();
  IniFile again;
  again.InitFromString(text);
  again.Find("fuzz", "key");
  KK_FREE(text);
  return 0;
}
