#include "io/buffers/load_save_file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "io/buffers/buffer_files.h"
#include "io/buffers/load_save.h"

namespace {

LoadSaveFile* NewFile(IBuffer* contents) {
  auto* file = static_cast<LoadSaveFile*>(KK_MALLOC(sizeof(LoadSaveFile)));
  *file = {contents, false, nullptr, false};
  return file;
}

bool IsSpace(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsNumberByte(uint8_t c) {
  return std::isalnum(c) || c == '+' || c == '-' || c == '.' || c == '(' || c == ')' || c == '_';
}

}  // namespace

LoadSaveFile* LoadSave_fopen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  const bool text = std::strchr(mode, 't'), read = std::strchr(mode, 'r'), write = std::strchr(mode, 'w');
  const bool append = std::strchr(mode, 'a'), update = std::strchr(mode, '+');
  LoadSaveFile* file = nullptr;
  if (read || append) {
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadBundleFile(path, &size);
    if (!bytes) bytes = LoadSave_ReadSaveFile(path, &size);
    if (bytes) {
      file = NewFile(new Buffer_Standard(bytes, size, buffer_grow, 1, true));
      file->contents->usedSize = size;
      if (text && size > 2 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) file->contents->position = 3;
    }
  }
  if (write || append || update) {
    if (!file) {
      file = NewFile(new Buffer_Standard());
    } else if (append) {
      file->contents->position = file->contents->size;
    }
    file->path = String_Dup(path);
    file->writeOnClose = true;
    IBuffer* b = file->contents;
    const int32_t used = b->usedSize > b->position ? b->usedSize : b->position;
    b->usedSize = used < b->size ? used : b->size;
  }
  if (file) file->textMode = text;
  return file;
}

LoadSaveFile* LoadSave_fopenBytes(const void* bytes, int32_t length) {
  auto* b = new Buffer_Standard();
  b->Write(bytes, 1, length);
  b->Seek(0, 0);
  return NewFile(b);
}

bool LoadSave_fclose(LoadSaveFile* file) {
  if (!file) return true;
  bool written = true;
  if (file->writeOnClose && file->path) written = IBuffer_Save(file->contents, file->path, 0, -1);
  String_Free(file->path);
  delete file->contents;
  KK_FREE(file);
  return written;
}

int32_t LoadSave_fread(void* memory, int32_t elementSize, int32_t count, LoadSaveFile* file) {
  return file->contents->Read(memory, elementSize, count);
}

int32_t LoadSave_fwrite(const void* memory, int32_t elementSize, int32_t count, LoadSaveFile* file) {
  return file->contents->Write(memory, elementSize, count);
}

int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int32_t origin) {
  if (origin < 0 || origin > 2) {
    DebugConsole->Output("LoadSave_fseek: unknown origin %d\n", origin);
    return file->contents->position;
  }
  return file->contents->Seek(origin, offset);
}

int32_t LoadSave_ftell(LoadSaveFile* file) {
  return file->contents->position;
}

int32_t LoadSave_fgetc(LoadSaveFile* file) {
  IBuffer* b = file->contents;
  if (b->position >= b->size) {
    if (b->position < INT32_MAX) ++b->position;
    return 0xFF;
  }
  return b->data[b->position++];
}

int32_t LoadSave_fputs(LoadSaveFile* file, const char* text) {
  if (!text) return 0;
  int32_t written = 0;
  const char* run = text;
  for (const char* p = text; *p; ++p) {
    if (*p != '\n' || (p > text && p[-1] == '\r')) continue;
    written += LoadSave_fwrite(run, 1, static_cast<int32_t>(p - run), file);
    written += LoadSave_fwrite("\r", 1, 1, file);
    run = p;
  }
  written += LoadSave_fwrite(run, 1, static_cast<int32_t>(std::strlen(run)), file);
  return written;
}

bool LoadSave_ReadReal(LoadSaveFile* file, double* out) {
  IBuffer* b = file->contents;
  *out = 0;
  int32_t at = b->position < 0 ? 0 : b->position;
  while (at < b->size && IsSpace(b->data[at])) ++at;
  // Only these bytes can belong to a number strtod reads (decimal, hex,
  // exponents, "inf" and "nan(...)"), so the candidate is their run.
  int32_t end = at;
  while (end < b->size && IsNumberByte(b->data[end])) ++end;
  const std::string candidate(reinterpret_cast<const char*>(b->data + at), static_cast<size_t>(end - at));
  char* stop = nullptr;
  const double value = std::strtod(candidate.c_str(), &stop);
  if (stop == candidate.c_str()) return false;
  *out = value;
  b->position = at + static_cast<int32_t>(stop - candidate.c_str());
  return true;
}

bool LoadSave_feof(LoadSaveFile* file) {
  return file->contents->position >= file->contents->size;
}

bool LoadSave_eoln(LoadSaveFile* file) {
  if (LoadSave_feof(file)) return true;
  const uint8_t c = file->contents->data[file->contents->position];
  return c == '\r' || c == '\n';
}
