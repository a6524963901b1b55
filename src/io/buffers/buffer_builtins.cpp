// The buffer_ builtins. A buffer argument is the table index as a signed
// 32-bit integer; one that names no buffer raises "Illegal Buffer Index %d"
// unless the builtin says otherwise. When error reporting returns instead
// of raising, the builtin ends there.
#include <cstdlib>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "io/buffers/async_save_load.h"
#include "io/buffers/buffer_files.h"
#include "io/buffers/buffer_table.h"
#include "io/files/io_builtins.h"

namespace {

using Args = RValue*;

// A plain number in the 32-bit range converts at once (compiled scripts
// pass buffer indices and value types so, at every read); anything else
// takes the general conversion and its errors.
int32_t IntArg(const RValue* args, int32_t i) {
  const RValue& v = args[i];
  if (v.Kind() == VALUE_REAL && v.real > -2147483649.0 && v.real < 2147483648.0)
    return static_cast<int32_t>(v.real);
  return Arg_GetInt32(args, i);
}

IBuffer* ArgBuffer(const RValue* args, int32_t i) {
  const int32_t index = IntArg(args, i);
  IBuffer* b = Buffer_Get(index);
  if (!b) Error_Report("Illegal Buffer Index %d", index);
  return b;
}

// The index of buffer_exists and its kin, read without any error: only
// numbers, texts, integers, bools and refs name a buffer.
IBuffer* QuietBuffer(const RValue& v) {
  switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return Buffer_Get(static_cast<int32_t>(v.real));
    case VALUE_INT32:
    case VALUE_REF:
      return Buffer_Get(v.i32);
    case VALUE_INT64:
      return Buffer_Get(static_cast<int32_t>(v.i64));
    case VALUE_STRING: {
      const char* text = Arg_GetString(&v, 0);
      char* end = nullptr;
      const double d = std::strtod(text, &end);
      if (end == text) return nullptr;
      return Buffer_Get(static_cast<int32_t>(d));
    }
    default:
      return nullptr;
  }
}

// ---- the table ----------------------------------------------------------------

void F_BufferCreate(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (argc < 3) return;
  const int32_t size = Arg_GetInt32(args, 0);
  const int32_t type = Arg_GetInt32(args, 1);
  const int32_t alignment = Arg_GetInt32(args, 2);
  if (size < 0) {
    Error_Report("buffer_create: Illegal size %d", size);
    return;
  }
  if (alignment < 1 || alignment > 1024) {
    Error_Report("buffer_create: Illegal alignment size %d", alignment);
    return;
  }
  result.real = Buffer_Create(size, type, alignment);
}

void F_BufferDelete(RValue&, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 1) return;
  const int32_t users = Buffer_DeleteUnlessInUse(Arg_GetInt32(args, 0));
  if (users > 0) Error_Report("Cannot delete buffer, it's in use by %d others", users);
}

void F_BufferExists(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_Release(&result);
  RValue_ConstructFromBool(&result, argc >= 1 && QuietBuffer(args[0]));
}

void F_BufferGetType(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  IBuffer* b = argc >= 1 ? QuietBuffer(args[0]) : nullptr;
  RValue_AssignReal(&result, b ? b->type : -1);
}

void F_BufferGetAlignment(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  IBuffer* b = argc >= 1 ? QuietBuffer(args[0]) : nullptr;
  RValue_AssignReal(&result, b ? b->alignment : -1);
}

// ---- typed access -------------------------------------------------------------

void F_BufferWrite(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (argc < 3) return;
  if (IBuffer* b = ArgBuffer(args, 0)) result.real = b->WriteValue(IntArg(args, 1), &args[2]);
}

void F_BufferRead(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, 0);
  if (argc < 2) return;
  IBuffer* b = ArgBuffer(args, 0);
  if (!b) return;
  if (b->ReadValue(IntArg(args, 1), &result) == BUFFER_OK) return;
  const bool outside = result.Kind() == VALUE_REAL && result.real == static_cast<double>(BUFFER_OUTSIDE);
  RValue_AssignReal(&result, 0);
  if (outside) Error_Report("Attempting to read from outside the buffer, returning 0");
}

void F_BufferPoke(RValue&, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 4) return;
  if (IBuffer* b = ArgBuffer(args, 0)) b->Poke(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &args[3]);
}

void F_BufferPeek(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 3) return;
  IBuffer* b = ArgBuffer(args, 0);
  if (!b) return;
  RValue_Release(&result);
  RValue_ConstructUndefined(&result);
  b->Peek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &result);
}

void F_BufferSeek(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (argc < 3) return;
  if (IBuffer* b = ArgBuffer(args, 0)) result.real = b->Seek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferTell(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (argc < 1) return;
  if (IBuffer* b = ArgBuffer(args, 0)) result.real = b->position;
}

void F_BufferGetSize(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (argc < 1) return;
  if (IBuffer* b = ArgBuffer(args, 0)) result.real = b->size;
}

void F_BufferGetAddress(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 1) return;
  IBuffer* b = ArgBuffer(args, 0);
  if (!b) return;
  RValue_Release(&result);
  result.ptr = b->data;
  result.flags = 0;
  result.kind = VALUE_PTR;
}

void F_BufferSizeof(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 1) return;
  RValue_AssignReal(&result, Buffer_ValueSize(Arg_GetInt32(args, 0)));
}

void F_BufferResize(RValue&, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 2) return;
  // A negative size is refused there, and the buffer stays as it was.
  if (IBuffer* b = ArgBuffer(args, 0)) b->Resize(Arg_GetInt32(args, 1));
}

void F_BufferSetUsedSize(RValue&, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 2) return;
  IBuffer* b = ArgBuffer(args, 0);
  if (!b) return;
  const int32_t size = Arg_GetInt32(args, 1);
  if (size < 0) {
    Error_Report("Illegal size passed to buffer_set_used_size %d", size);
    return;
  }
  const int32_t used = size > b->usedSize ? size : b->usedSize;
  b->usedSize = used < b->size ? used : b->size;
}

void F_BufferFill(RValue&, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 5) return;
  if (IBuffer* b = ArgBuffer(args, 0)) {
    b->Fill(Arg_GetInt32(args, 1), Arg_GetInt32(args, 4), Arg_GetInt32(args, 2), &args[3], -1, true);
  }
}

void F_BufferCopy(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, 0);
  if (argc < 5) return;
  const int32_t from = Arg_GetInt32(args, 0);
  const int32_t to = Arg_GetInt32(args, 3);
  IBuffer* source = Buffer_Get(from);
  if (!source) return Error_Report("Illegal Source Buffer Index %d", from);
  IBuffer* destination = Buffer_Get(to);
  if (!destination) return Error_Report("Illegal Destination Buffer Index %d", to);
  if (source == destination) return Error_Report("Source and Destination buffers can't be the same");
  source->Copy(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), destination, Arg_GetInt32(args, 4));
}

// ---- files, text and digests ----------------------------------------------------

void F_BufferSave(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 2) return;
  IBuffer* b = ArgBuffer(args, 0);
  if (!b) return;
  IBuffer_Save(b, Arg_GetString(args, 1), 0, -1);
  RValue_AssignReal(&result, 0);
}

void F_BufferSaveExt(RValue&, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 4) return;
  if (IBuffer* b = ArgBuffer(args, 0))
    IBuffer_Save(b, Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

void F_BufferLoad(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (argc < 1) return;
  const char* name = Arg_GetString(args, 0);
  auto* b = new Buffer_Standard();
  if (!IBuffer_Load(b, name, 0, -1, 0)) {
    delete b;
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
    return;
  }
  const int32_t index = Buffer_AllocIndex();
  if (index < 0) {
    delete b;
    return;
  }
  Buffer_Store(index, b);
  result.real = index;
}

void F_BufferLoadExt(RValue&, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 3) return;
  if (IBuffer* b = ArgBuffer(args, 0)) IBuffer_Load(b, Arg_GetString(args, 1), 0, -1, Arg_GetInt32(args, 2));
}

void F_BufferLoadPartial(RValue&, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 5) return;
  if (IBuffer* b = ArgBuffer(args, 0)) {
    IBuffer_Load(b, Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                 Arg_GetInt32(args, 4));
  }
}

using RangeOperation = void (*)(IBuffer*, RValue*, int32_t, int32_t);

template <RangeOperation operation>
void F_BufferRange(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 3) return;
  if (IBuffer* b = ArgBuffer(args, 0)) operation(b, &result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferBase64Decode(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (argc < 1) return;
  auto* b = new Buffer_Standard();
  if (!IBuffer_Base64Decode(b, Arg_GetString(args, 0), 0, -1)) {
    delete b;
    return;
  }
  const int32_t index = Buffer_AllocIndex();
  if (index < 0) {
    delete b;
    return;
  }
  Buffer_Store(index, b);
  result.real = index;
}

void F_BufferBase64DecodeExt(RValue&, CInstance*, CInstance*, int argc, Args args) {
  if (argc < 3) return;
  if (IBuffer* b = ArgBuffer(args, 0))
    IBuffer_Base64Decode(b, Arg_GetString(args, 1), Arg_GetInt32(args, 2), -1);
}

// ---- compression ------------------------------------------------------------------

// A new buffer of the source's type and alignment over a block (copied for
// a buffer_fast, whose block is freed here).
void StoreBlock(RValue& result, const IBuffer* source, uint8_t* block, int32_t length) {
  if (!block || length == 0) {
    KK_FREE(block);
    return;
  }
  result.real = Buffer_CreateFromMemory(block, length, true, source->type, source->alignment);
  if (source->type == buffer_fast) KK_FREE(block);
}

void F_BufferCompress(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (argc < 3) return;
  IBuffer* b = Buffer_Get(Arg_GetInt32(args, 0));
  if (!b) return Error_Report("Error in buffer_compress(): Illegal Buffer Index");
  int32_t length = 0;
  uint8_t* block = IBuffer_Compress(b, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &length);
  StoreBlock(result, b, block, length);
}

void F_BufferDecompress(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  if (argc < 1) return;
  IBuffer* b = Buffer_Get(Arg_GetInt32(args, 0));
  if (!b) return Error_Report("Error in buffer_decompress(): Illegal Buffer Index");
  int32_t length = 0;
  uint8_t* block = IBuffer_Decompress(b, &length);
  StoreBlock(result, b, block, length);
}

// The buffer builtins over surfaces and vertex buffers are drawing's
// (draw/graphics/buffer_graphics.h): they take these places.
void F_Drawings(RValue&, CInstance*, CInstance*, int, Args) {}

struct BufferBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};

const BufferBuiltin kBufferBuiltins[] = {
    {"buffer_create", F_BufferCreate, 3},
    {"buffer_delete", F_BufferDelete, 1},
    {"buffer_write", F_BufferWrite, 3},
    {"buffer_read", F_BufferRead, 2},
    {"buffer_poke", F_BufferPoke, 4},
    {"buffer_peek", F_BufferPeek, 3},
    {"buffer_seek", F_BufferSeek, 3},
    {"buffer_tell", F_BufferTell, 1},
    {"buffer_get_size", F_BufferGetSize, 1},
    {"buffer_get_type", F_BufferGetType, 1},
    {"buffer_get_alignment", F_BufferGetAlignment, 1},
    {"buffer_exists", F_BufferExists, 1},
    {"buffer_get_address", F_BufferGetAddress, 1},
    {"buffer_sizeof", F_BufferSizeof, 1},
    {"buffer_resize", F_BufferResize, 2},
    {"buffer_set_used_size", F_BufferSetUsedSize, 2},
    {"buffer_fill", F_BufferFill, 5},
    {"buffer_copy", F_BufferCopy, 5},
    {"buffer_save", F_BufferSave, 2},
    {"buffer_save_ext", F_BufferSaveExt, 4},
    {"buffer_load", F_BufferLoad, 1},
    {"buffer_load_ext", F_BufferLoadExt, 3},
    {"buffer_load_partial", F_BufferLoadPartial, 5},
    {"buffer_save_async", F_BufferSaveAsync, 4},
    {"buffer_load_async", F_BufferLoadAsync, 4},
    {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1},
    {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0},
    {"buffer_async_group_option", F_BufferAsyncGroupOption, 2},
    {"buffer_md5", F_BufferRange<IBuffer_MD5>, 3},
    {"buffer_sha1", F_BufferRange<IBuffer_SHA1>, 3},
    {"buffer_crc32", F_BufferRange<IBuffer_CRC32>, 3},
    {"buffer_base64_encode", F_BufferRange<IBuffer_Base64Encode>, 3},
    {"buffer_base64_decode", F_BufferBase64Decode, 1},
    {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
    {"buffer_get_surface", F_Drawings, 3},
    {"buffer_set_surface", F_Drawings, 3},
    {"buffer_create_from_vertex_buffer", F_Drawings, 3},
    {"buffer_create_from_vertex_buffer_ext", F_Drawings, 5},
    {"buffer_copy_from_vertex_buffer", F_Drawings, 5},
    {"buffer_compress", F_BufferCompress, 3},
    {"buffer_decompress", F_BufferDecompress, 1},
};

}  // namespace

void IO_RegisterBufferBuiltins() {
  Buffer_InitLocks();
  for (const BufferBuiltin& b : kBufferBuiltins) Code_Function_Add(b.name, b.function, b.argumentCount);
}
