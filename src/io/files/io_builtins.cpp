#include "io/files/io_builtins.h"

void IO_RegisterBuiltins() {
  IO_RegisterBufferBuiltins();
  IO_RegisterFileBuiltins();
  IO_RegisterIniBuiltins();
  IO_RegisterZipBuiltins();
}
