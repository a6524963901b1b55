// Numbered file handles: 31 binary and 31 text slots (number 0 is never
// handed out; a binary and a text file may hold the same number). Each slot
// holds a whole-file handle and the resolved path it was opened on.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/values/counted_string.h"
#include "io/buffers/load_save.h"
#include "io/buffers/load_save_file.h"
#include "io/files/file_slots.h"
#include "io/files/io_builtins.h"
#include "io/files/save_area.h"

namespace {

constexpr int32_t kSlots = 32;
constexpr int32_t kPathSize = 1024;

// The saving resolution of a name; false when it is refused (out is then
// empty, a path no handle may be opened on: its writes would go nowhere).
bool ResolveSave(char* out, const char* name) {
  return LoadSave_GetSavePath(out, kPathSize, name) == 0 && out[0];
}

enum BinaryMode : int32_t { BIN_READ = 0, BIN_WRITE = 1, BIN_UPDATE = 2 };
enum TextState : int32_t { TEXT_CLOSED = 0, TEXT_READING = 1, TEXT_WRITING = 2 };

struct BinaryFileSlot {
  char* path;
  int32_t mode;
  LoadSaveFile* handle;
  bool open;
};

struct TextFileSlot {
  char* path;
  LoadSaveFile* handle;
  int32_t state;
};

// The binary and the text files' numbers are separate: one of each may hold
// the same number.
struct {
  BinaryFileSlot binary[kSlots];
  TextFileSlot text[kSlots];
} OpenFileSlots;

const char kMaximum[] = "Cannot open another file (maximum exceeded).";

void SetPath(char** slotPath, const char* path) {
  String_Free(*slotPath);
  *slotPath = path ? String_Dup(path) : nullptr;
}

int32_t FreeBinarySlot() {
  for (int32_t i = 1; i < kSlots; ++i) {
    if (!OpenFileSlots.binary[i].open) return i;
  }
  Error_ReportText(kMaximum);
  return -1;
}

int32_t FreeTextSlot() {
  for (int32_t i = 1; i < kSlots; ++i) {
    if (OpenFileSlots.text[i].state == TEXT_CLOSED) return i;
  }
  Error_ReportText(kMaximum);
  return -1;
}

// Where a file the game names is opened: the save area's copy, else the
// game's, else the save area (a file still to be made). False when the
// resolution refuses the name.
bool ResolveExisting(char* out, const char* name) {
  if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
    return LoadSave_GetBundlePath(out, kPathSize, name) == 0 && out[0];
  }
  return ResolveSave(out, name);
}

// The open binary slot a number names, or null after the error.
BinaryFileSlot* OpenBinary(const RValue* args, const char* error) {
  const int32_t n = Arg_GetInt32(args, 0);
  if (n >= 1 && n < kSlots && OpenFileSlots.binary[n].open) return &OpenFileSlots.binary[n];
  Error_ReportText(error);
  return nullptr;
}

// ---- binary files -----------------------------------------------------------------

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 2) return;
  const int32_t n = FreeBinarySlot();
  if (n < 0) return;
  BinaryFileSlot& slot = OpenFileSlots.binary[n];
  if (slot.handle) LoadSave_fclose(slot.handle);
  slot.handle = nullptr;
  const char* name = Arg_GetString(args, 0);
  const int32_t mode = Arg_GetInt32(args, 1);
  char path[kPathSize];
  if (!ResolveExisting(path, name)) {
    DebugConsole->Output("Error opening binary file %s\n", name);
    return;
  }
  SetPath(&slot.path, path);
  if (mode != BIN_READ) File_CreateParentDirectories(path);
  slot.handle = LoadSave_fopen(path, mode == BIN_READ ? "rb" : mode == BIN_WRITE ? "wb" : "rw");
  if (!slot.handle) {
    DebugConsole->Output("Error opening binary file %s\n", name);
    return;
  }
  slot.mode = mode;
  slot.open = true;
  result.real = n;
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  BinaryFileSlot* slot = OpenBinary(args, "Trying to rewrite unopened file.");
  if (!slot) return;
  LoadSave_fclose(slot->handle);
  slot->handle = LoadSave_fopen(slot->path, "wb+");
  LoadSave_fseek(slot->handle, 0, 0);
  slot->mode = BIN_WRITE;
}

void F_FileBinClose(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  BinaryFileSlot* slot = OpenBinary(args, "Trying to close unopened file.");
  if (!slot) return;
  LoadSave_fclose(slot->handle);
  slot->handle = nullptr;
  SetPath(&slot->path, nullptr);
  slot->open = false;
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (BinaryFileSlot* slot = OpenBinary(args, "File is not opened."))
    RValue_AssignReal(&result, LoadSave_ftell(slot->handle));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (BinaryFileSlot* slot = OpenBinary(args, "File is not opened."))
    RValue_AssignReal(&result, slot->handle->contents->size);
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return;
  if (BinaryFileSlot* slot = OpenBinary(args, "File is not opened."))
    LoadSave_fseek(slot->handle, Arg_GetInt32(args, 1), 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 1) return;
  const int32_t n = Arg_GetInt32(args, 0);
  // A slot that is not open has no handle: nothing can be read from it.
  const BinaryFileSlot* slot =
      n >= 1 && n < kSlots && OpenFileSlots.binary[n].open ? &OpenFileSlots.binary[n] : nullptr;
  uint8_t byte = 0;
  if (!slot || slot->mode == BIN_WRITE || !slot->handle || !slot->path ||
      LoadSave_fread(&byte, 1, 1, slot->handle) != 1) {
    return Error_ReportText("Error reading byte.");
  }
  result.real = byte;
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return;
  BinaryFileSlot* slot = OpenBinary(args, "File is not opened.");
  if (!slot || slot->mode == BIN_READ) return;
  const auto byte = static_cast<uint8_t>(Arg_GetInt32(args, 1));
  LoadSave_fwrite(&byte, 1, 1, slot->handle);
}

// ---- text files -------------------------------------------------------------------

// Takes a text slot with the handle; the slot number or -1.
int32_t OpenText(int32_t n, const char* path, LoadSaveFile* handle, int32_t state) {
  TextFileSlot& slot = OpenFileSlots.text[n];
  if (!handle) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
    return -1;
  }
  SetPath(&slot.path, path);
  slot.handle = handle;
  slot.state = state;
  return n;
}

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 1) return;
  const int32_t n = FreeTextSlot();
  if (n < 0) return;
  SetPath(&OpenFileSlots.text[n].path, nullptr);
  const char* name = Arg_GetString(args, 0);
  char path[kPathSize];
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_GetSavePath(path, kPathSize, name);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_GetBundlePath(path, kPathSize, name);
  } else {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  result.real = OpenText(n, path, LoadSave_fopen(path, "rt"), TEXT_READING);
}

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 1) return;
  const int32_t n = FreeTextSlot();
  if (n < 0) return;
  const char* name = Arg_GetString(args, 0);
  char path[kPathSize];
  if (!ResolveSave(path, name)) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  File_CreateParentDirectories(path);
  result.real = OpenText(n, path, LoadSave_fopen(path, "w"), TEXT_WRITING);
}

// A file only among the game's files is first copied into the save area,
// so that appending never touches the game's own copy.
void CopyGameFileToSaveArea(const char* name, const char* savePath) {
  char gamePath[kPathSize];
  LoadSave_GetBundlePath(gamePath, kPathSize, name);
  LoadSaveFile* from = LoadSave_fopen(gamePath, "rb");
  if (!from) return;
  LoadSaveFile* to = LoadSave_fopen(savePath, "wb");
  LoadSave_fwrite(from->contents->data, 1, from->contents->size, to);
  LoadSave_fclose(from);
  LoadSave_fclose(to);
}

void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 1) return;
  const int32_t n = FreeTextSlot();
  if (n < 0) return;
  const char* name = Arg_GetString(args, 0);
  char path[kPathSize];
  if (!ResolveSave(path, name)) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) CopyGameFileToSaveArea(name, path);
  File_CreateParentDirectories(path);
  result.real = OpenText(n, path, LoadSave_fopen(path, "a+"), TEXT_WRITING);
}

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 1) return;
  const int32_t n = FreeTextSlot();
  if (n < 0) return;
  if (args[0].Kind() != VALUE_STRING) {
    DebugConsole->Output("ERROR!!! :: wrong type for filename\n");
    return;
  }
  const char* text = Arg_GetString(args, 0);
  result.real = OpenText(n, "FileFromString",
                         LoadSave_fopenBytes(text, static_cast<int32_t>(std::strlen(text))), TEXT_READING);
}

void F_FileTextClose(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  const int32_t n = Arg_GetInt32(args, 0);
  if (n < 1 || n >= kSlots) return Error_ReportText("Trying to close text file that has not been opened.");
  TextFileSlot& slot = OpenFileSlots.text[n];
  if (slot.state == TEXT_CLOSED) return;
  SetPath(&slot.path, nullptr);
  LoadSave_fclose(slot.handle);
  slot.handle = nullptr;
  slot.state = TEXT_CLOSED;
}

// The slot's handle when it is in the state, else null after the error.
LoadSaveFile* TextHandle(const RValue* args, int32_t state) {
  const int32_t n = Arg_GetInt32(args, 0);
  if (n >= 1 && n < kSlots && OpenFileSlots.text[n].state == state) return OpenFileSlots.text[n].handle;
  Error_ReportText(state == TEXT_READING ? "File is not opened for reading."
                                         : "File not opened for writing.");
  return nullptr;
}

// file_text_read_string's reading: the line's bytes up to its end (left
// unread) or the file's end, 0xFF bytes left out.
void ReadLineText(LoadSaveFile* f, std::string* text) {
  text->clear();
  IBuffer* b = f->contents;
  if (b->position < 0) {
    while (!LoadSave_feof(f)) {
      const int32_t c = LoadSave_fgetc(f);
      if (c == '\r' || c == '\n') {
        LoadSave_fseek(f, -1, 1);
        break;
      }
      if (c != 0xFF) text->push_back(static_cast<char>(c));
    }
    return;
  }
  // Scanned in place rather than a byte a call.
  const uint8_t* data = b->data;
  const int32_t size = b->size;
  int32_t at = b->position;
  while (at < size && data[at] != '\r' && data[at] != '\n') {
    const int32_t from = at;
    while (at < size && data[at] != '\r' && data[at] != '\n' && data[at] != 0xFF) ++at;
    text->append(reinterpret_cast<const char*>(data + from), static_cast<size_t>(at - from));
    if (at < size && data[at] == 0xFF) ++at;
  }
  if (at > b->position) b->position = at;
}

// file_text_readln's reading: everything up to and with the next line
// feed, or to the end; into text when it is given.
void ReadLineEnd(LoadSaveFile* f, std::string* text) {
  if (text) text->clear();
  IBuffer* b = f->contents;
  if (b->position < 0) {
    while (!LoadSave_feof(f)) {
      const int32_t c = LoadSave_fgetc(f);
      if (text) text->push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    return;
  }
  const int32_t at = b->position;
  int32_t end = at;
  while (end < b->size && b->data[end] != '\n') ++end;
  if (end < b->size) ++end;
  if (end <= at) return;
  if (text) text->assign(reinterpret_cast<const char*>(b->data + at), static_cast<size_t>(end - at));
  b->position = end;
}

// One scratch line kept between calls: a model's thousands of lines then
// take no allocation of their own before the string is made.
std::string& ScratchLine() {
  thread_local std::string text;
  return text;
}

// A text reader builtin: read's text of the file open for reading as a
// string value.
void ReadText(RValue& result, int argc, RValue* args, void (*read)(LoadSaveFile*, std::string*)) {
  if (argc < 1) return;
  LoadSaveFile* f = TextHandle(args, TEXT_READING);
  if (!f) return;
  std::string& text = ScratchLine();
  read(f, &text);
  RValue_SetString(&result, text.c_str());
}

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ReadText(result, argc, args, ReadLineText);
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ReadText(result, argc, args, ReadLineEnd);
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  LoadSaveFile* f = TextHandle(args, TEXT_READING);
  if (!f) return;
  double value = 0;
  LoadSave_ReadReal(f, &value);
  RValue_AssignReal(&result, value);
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (LoadSaveFile* f = TextHandle(args, TEXT_READING)) RValue_AssignReal(&result, LoadSave_feof(f) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (LoadSaveFile* f = TextHandle(args, TEXT_READING)) RValue_AssignReal(&result, LoadSave_eoln(f) ? 1 : 0);
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return;
  if (LoadSaveFile* f = TextHandle(args, TEXT_WRITING)) LoadSave_fputs(f, Arg_GetString(args, 1));
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return;
  LoadSaveFile* f = TextHandle(args, TEXT_WRITING);
  if (!f) return;
  char text[1024];
  std::snprintf(text, sizeof text, "%g ", Arg_GetReal(args, 1));
  LoadSave_fputs(f, text);
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (LoadSaveFile* f = TextHandle(args, TEXT_WRITING)) LoadSave_fputs(f, "\n");
}

}  // namespace

bool FileSlots_ReadTextLine(int32_t n, std::string* line) {
  if (n < 1 || n >= kSlots || OpenFileSlots.text[n].state != TEXT_READING) return false;
  ReadLineText(OpenFileSlots.text[n].handle, line);
  ReadLineEnd(OpenFileSlots.text[n].handle, nullptr);
  return true;
}

void FileSlots_CloseAll() {
  for (BinaryFileSlot& slot : OpenFileSlots.binary) {
    if (slot.open) LoadSave_fclose(slot.handle);
    SetPath(&slot.path, nullptr);
    slot = {};
  }
  // Text still open for writing is written back rather than lost.
  for (TextFileSlot& slot : OpenFileSlots.text) {
    if (slot.state != TEXT_CLOSED && !LoadSave_fclose(slot.handle)) {
      DebugConsole->Output("Text file %s could not be written back at shutdown\n",
                           slot.path ? slot.path : "");
    }
    SetPath(&slot.path, nullptr);
    slot = {};
  }
}

void IO_RegisterFileBuiltins() {
  FileSlots_CloseAll();
  Code_Function_Add("file_bin_open", F_FileBinOpen, 2);
  Code_Function_Add("file_bin_rewrite", F_FileBinRewrite, 1);
  Code_Function_Add("file_bin_close", F_FileBinClose, 1);
  Code_Function_Add("file_bin_position", F_FileBinPosition, 1);
  Code_Function_Add("file_bin_size", F_FileBinSize, 1);
  Code_Function_Add("file_bin_seek", F_FileBinSeek, 2);
  Code_Function_Add("file_bin_read_byte", F_FileBinReadByte, 1);
  Code_Function_Add("file_bin_write_byte", F_FileBinWriteByte, 2);
  Code_Function_Add("file_text_open_from_string", F_FileTextOpenFromString, 1);
  Code_Function_Add("file_text_open_read", F_FileTextOpenRead, 1);
  Code_Function_Add("file_text_open_write", F_FileTextOpenWrite, 1);
  Code_Function_Add("file_text_open_append", F_FileTextOpenAppend, 1);
  Code_Function_Add("file_text_close", F_FileTextClose, 1);
  Code_Function_Add("file_text_read_string", F_FileTextReadString, 1);
  Code_Function_Add("file_text_read_real", F_FileTextReadReal, 1);
  Code_Function_Add("file_text_readln", F_FileTextReadln, 1);
  Code_Function_Add("file_text_eof", F_FileTextEof, 1);
  Code_Function_Add("file_text_eoln", F_FileTextEoln, 1);
  Code_Function_Add("file_text_write_string", F_FileTextWriteString, 2);
  Code_Function_Add("file_text_write_real", F_FileTextWriteReal, 2);
  Code_Function_Add("file_text_writeln", F_FileTextWriteln, 1);
  IO_RegisterFileSystemBuiltins();
}
