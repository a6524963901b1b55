#include "ds/collections/ds_text.h"

#include <cstring>

#include "core/errors/console.h"
#include "core/gc/gc_roots.h"
#include "core/memory/memory_manager.h"
#include "core/memory/mutex.h"
#include "core/objects/array.h"
#include "core/values/counted_string.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_priority.h"
#include "ds/collections/ds_queue.h"
#include "ds/collections/ds_stack.h"
#include "ds/formats/stream.h"

namespace {

constexpr int32_t kStackBase = 100;
constexpr int32_t kQueueBase = 200;
constexpr int32_t kListBase = 300;
constexpr int32_t kMapBase = 400;
constexpr int32_t kPriorityBase = 500;
constexpr int32_t kGridBase = 600;
constexpr int32_t kCurrent = 3;

// Every record takes at least its kind word.
constexpr int64_t kMinRecordBytes = 4;
// A truncated text reads its missing records as the number 0, but only this
// many beyond what its bytes could hold: a damaged counter cannot make the
// reader build a structure of billions of zeros.
constexpr int64_t kMissingRecords = 65536;

// Records a text's remaining bytes may stand for, the missing ones included.
int64_t RecordRoom(const CStream& stream) {
  return stream.Remaining() / kMinRecordBytes + kMissingRecords;
}

void Unsupported(const char* what, uint32_t kind) {
  DebugConsole->Output("Attempting to %s for unsupported type %d\n", what, static_cast<int32_t>(kind));
}

char* Finish(const CStream& stream) {
  return stream.ConvertToString();
}

// A text's stream positioned after its version word; the mode or -1.
int32_t Open(CStream* stream, const char* text, int32_t base, bool legacy) {
  stream->ConvertFromString(text);
  return DsText_Mode(stream->ReadInteger(), base, legacy);
}

// A counter read from the text: at most the records the rest can stand for.
bool ReadCount(CStream* stream, int32_t* count) {
  *count = stream->ReadInteger();
  return *count >= 0 && *count <= RecordRoom(*stream);
}

}  // namespace

int32_t DsText_Mode(int32_t version, int32_t base, bool legacy) {
  int64_t generation = static_cast<int64_t>(version) - base;
  if (generation < 1 || generation > kCurrent) return -1;
  if (legacy) return 1;
  static constexpr int32_t kModes[] = {0, 2, 3, 0};
  return kModes[generation];
}

void DsWriteValue(CStream* stream, const RValue* value) {
  uint32_t kind = value->kind & RVALUE_KIND_MASK;
  stream->WriteInteger(static_cast<int32_t>(kind));
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      stream->WriteReal(value->real);
      break;
    case VALUE_STRING:
      stream->WriteString(value->str ? value->str->text : nullptr);
      break;
    case VALUE_ARRAY: {
      const RValueArray* a = value->array;
      int32_t n = a ? a->length : 0;
      stream->WriteInteger(n);
      for (int32_t i = 0; i < n; ++i) DsWriteValue(stream, &a->items[i]);
      break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      stream->WriteInt64(value->i64);
      break;
    case VALUE_INT32:
      stream->WriteInteger(value->i32);
      break;
    case VALUE_UNDEFINED:
      break;
    default:
      Unsupported("WriteValue", value->kind);
      break;
  }
}

// The reader.

bool DsValueReader::Read(RValue* out) {
  RValue_AssignUndefined(out);
  if (ReadRecord(out, 0)) return true;
  RValue_AssignUndefined(out);
  return false;
}

bool DsValueReader::Promise(int64_t records) {
  if (records < 0 || promised_ + records > RecordRoom(*stream_)) return false;
  promised_ += records;
  return true;
}

// count records into a new array held as a collector root while it fills.
bool DsValueReader::ReadArray(RValue* out, int64_t count, int32_t depth) {
  if (!Promise(count)) return false;
  RValueArray* a = RValue_NewArray(out, static_cast<int32_t>(count));
  if (!a) return false;
  GCRootGuard root(a->thing);
  for (int64_t i = 0; i < count; ++i) {
    --promised_;
    RValue element;
    RValue_ConstructUndefined(&element);
    if (!ReadRecord(&element, depth + 1)) {
      RValue_Release(&element);
      return false;
    }
    RValue_CopyAssign(&a->items[i], &element);
    RValue_Release(&element);
  }
  return true;
}

// rows, each a count and its records: an array of arrays.
bool DsValueReader::ReadRows(RValue* out, int32_t depth) {
  int64_t rows = stream_->ReadInteger();
  if (!Promise(rows)) return false;
  RValueArray* a = RValue_NewArray(out, static_cast<int32_t>(rows));
  if (!a) return false;
  GCRootGuard root(a->thing);
  for (int64_t r = 0; r < rows; ++r) {
    --promised_;
    RValue row;
    RValue_ConstructUndefined(&row);
    bool ok = ReadArray(&row, stream_->ReadInteger(), depth + 1);
    if (ok) RValue_CopyAssign(&a->items[r], &row);
    RValue_Release(&row);
    if (!ok) return false;
  }
  return true;
}

bool DsValueReader::ReadRecord(RValue* out, int32_t depth) {
  if (depth >= kMaxNesting) return false;
  auto kind = static_cast<uint32_t>(stream_->ReadInteger());
  if (mode_ == 1) {
    stream_->ReadReal();
    char* text = stream_->ReadString();
    RValue_SetString(out, text ? text : "");
    KK_FREE(text);
    return true;
  }
  if (mode_ == 2 && kind > VALUE_ARRAY) {
    // The oldest records carry no payload beyond numbers, strings and
    // arrays; kinds that are sound without one keep an empty payload.
    constexpr uint32_t kBare =
        1u << VALUE_PTR | 1u << VALUE_INT32 | 1u << VALUE_INT64 | 1u << VALUE_BOOL | 1u << VALUE_REF;
    if (kind <= VALUE_REF && ((kBare >> kind) & 1)) {
      out->i64 = 0;
      out->kind = kind;
    }
    return true;
  }
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      RValue_ConstructFromReal(out, stream_->ReadReal());
      out->kind = kind;
      return true;
    case VALUE_STRING: {
      char* text = stream_->ReadString();
      RValue_SetString(out, text ? text : "");
      KK_FREE(text);
      return true;
    }
    case VALUE_ARRAY:
      if (mode_ == 2) return ReadRows(out, depth);
      if (mode_ == 3) {
        int32_t a = stream_->ReadInteger();
        if (a == 1) return ReadArray(out, stream_->ReadInteger(), depth);
        stream_->Seek(-4, 1);
        return ReadRows(out, depth);
      }
      return ReadArray(out, stream_->ReadInteger(), depth);
    case VALUE_UNDEFINED:
      return true;
    default:
      break;
  }
  switch (kind) {
    case VALUE_PTR:
      // An address from a text points at nothing this run owns.
      stream_->ReadInt64();
      out->kind = VALUE_PTR;
      out->ptr = nullptr;
      return true;
    case VALUE_INT64:
    case VALUE_REF:
      out->i64 = stream_->ReadInt64();
      out->kind = kind;
      return true;
    case VALUE_INT32:
      out->i32 = stream_->ReadInteger();
      out->kind = kind;
      return true;
    default:
      Unsupported("ReadValue", kind);
      return true;
  }
}

// The old map text.

namespace {

int UpperHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number field: up to 16 hex digits, the double's bytes from the most
// significant down; the field ends at ':' or ',' or the end.
double LegacyNumber(const char** cursor) {
  uint64_t bits = 0;
  const char* p = *cursor;
  for (int i = 0; *p && *p != ':' && *p != ','; ++p, ++i) {
    int d = UpperHexDigit(*p);
    if (i < 16 && d >= 0) bits |= static_cast<uint64_t>(d) << (60 - 4 * i);
  }
  *cursor = p;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void LegacyField(RValue* out, const char** cursor, bool isString) {
  if (isString) {
    char* text = DsLegacy_HexToText(cursor);
    RValue_SetString(out, text);
    KK_FREE(text);
  } else {
    RValue_AssignReal(out, LegacyNumber(cursor));
  }
}

}  // namespace

char* DsLegacy_HexToText(const char** cursor) {
  const char* p = *cursor;
  size_t n = 0;
  while (p[n] && p[n] != ':' && p[n] != ',') ++n;
  auto* text = static_cast<char*>(KK_MALLOC(n / 2 + 1));
  size_t out = 0;
  for (size_t i = 0; i + 1 < n; i += 2) {
    int hi = UpperHexDigit(p[i]), lo = UpperHexDigit(p[i + 1]);
    if (hi < 0 || lo < 0) break;
    text[out++] = static_cast<char>(hi << 4 | lo);
  }
  text[out] = '\0';
  *cursor = p + n;
  return text;
}

// Writers.

void CDS_Stack::WriteText(char** text) const {
  CStream s;
  s.WriteInteger(kStackBase + kCurrent);
  s.WriteInteger(count_);
  for (int32_t i = 0; i < count_; ++i) DsWriteValue(&s, &items_[i]);
  *text = Finish(s);
}

void CDS_Queue::WriteText(char** text) const {
  CStream s;
  s.WriteInteger(kQueueBase + kCurrent);
  s.WriteInteger(end_);
  s.WriteInteger(front_);
  s.WriteInteger(capacity_);
  for (int32_t i = 0; i < capacity_; ++i) DsWriteValue(&s, &items_[i]);
  *text = Finish(s);
}

void CDS_List::WriteText(char** text) const {
  CStream s;
  s.WriteInteger(kListBase + kCurrent);
  s.WriteInteger(count_);
  for (int32_t i = 0; i < count_; ++i) DsWriteValue(&s, &items_[i]);
  *text = Finish(s);
}

void CDS_Map::WriteText(char** text) const {
  ScopedLock lock(DsMutex_Get());
  CStream s;
  s.WriteInteger(kMapBase + kCurrent);
  s.WriteInteger(Size());
  ForEach([&](DsMapEntry* entry) {
    DsWriteValue(&s, &entry->key);
    DsWriteValue(&s, &entry->value);
    return true;
  });
  *text = Finish(s);
}

void CDS_Priority::WriteText(char** text) const {
  CStream s;
  s.WriteInteger(kPriorityBase + kCurrent);
  s.WriteInteger(count_);
  for (int32_t i = 0; i < count_; ++i) DsWriteValue(&s, &priorities_[i]);
  for (int32_t i = 0; i < count_; ++i) DsWriteValue(&s, &values_[i]);
  *text = Finish(s);
}

void CDS_Grid::WriteText(char** text) const {
  CStream s;
  s.WriteInteger(kGridBase + kCurrent);
  s.WriteInteger(width_);
  s.WriteInteger(height_);
  for (int32_t x = 0; x < width_ && cells_; ++x) {
    for (int32_t y = 0; y < height_; ++y) DsWriteValue(&s, Get(x, y));
  }
  *text = Finish(s);
}

// Readers: the records go into a new structure of the same kind, which
// replaces the contents only once the whole text was read.

bool CDS_Stack::ReadText(const char* text, bool legacy) {
  CStream s;
  int32_t mode = Open(&s, text, kStackBase, legacy);
  int32_t count;
  if (mode < 0 || !ReadCount(&s, &count)) return false;
  CDS_Stack read;
  DsValueReader reader(&s, mode);
  RValue v;
  for (int32_t i = 0; i < count; ++i) {
    if (!reader.Read(&v)) return false;
    read.Push(&v);
  }
  Clear();
  Assign(&read);
  return true;
}

bool CDS_Queue::ReadText(const char* text, bool legacy) {
  CStream s;
  int32_t mode = Open(&s, text, kQueueBase, legacy);
  int32_t end = s.ReadInteger(), front = s.ReadInteger(), capacity;
  if (mode < 0 || !ReadCount(&s, &capacity) || front < 0 || front > end || end > capacity) return false;
  CDS_Queue read;
  DsValueReader reader(&s, mode);
  RValue v;
  for (int32_t i = 0; i < capacity; ++i) {
    if (!reader.Read(&v)) return false;
    // Slots outside the queue are not marked for the collector: they keep
    // only values that need no marking.
    if ((i < front || i >= end) && DS_IsCollectedKind(v.kind)) RValue_AssignUndefined(&v);
    read.Enqueue(&v);
  }
  read.capacity_ = capacity;
  read.front_ = front;
  read.end_ = end;
  Clear();
  Assign(&read);
  return true;
}

bool CDS_List::ReadText(const char* text, bool legacy) {
  CStream s;
  int32_t mode = Open(&s, text, kListBase, legacy);
  int32_t count;
  if (mode < 0 || !ReadCount(&s, &count)) return false;
  CDS_List read;
  DsValueReader reader(&s, mode);
  RValue v;
  for (int32_t i = 0; i < count; ++i) {
    if (!reader.Read(&v)) return false;
    read.Add(&v);
  }
  Clear();
  Assign(&read);
  return true;
}

bool CDS_Priority::ReadText(const char* text, bool legacy) {
  CStream s;
  int32_t mode = Open(&s, text, kPriorityBase, legacy);
  int32_t count;
  if (mode < 0 || !ReadCount(&s, &count)) return false;
  CDS_List priorities;
  DsValueReader reader(&s, mode);
  RValue v;
  for (int32_t i = 0; i < count; ++i) {
    if (!reader.Read(&v)) return false;
    priorities.Add(&v);
  }
  CDS_Priority read;
  for (int32_t i = 0; i < count; ++i) {
    if (!reader.Read(&v)) return false;
    read.Add(&v, priorities.GetItem(i));
  }
  Clear();
  Assign(&read);
  return true;
}

bool CDS_Grid::ReadText(const char* text, bool legacy) {
  CStream s;
  int32_t mode = Open(&s, text, kGridBase, legacy);
  int32_t width = s.ReadInteger(), height = s.ReadInteger();
  if (mode < 0 || width < 0 || height < 0 || static_cast<int64_t>(width) * height > RecordRoom(s)) {
    return false;
  }
  CDS_Grid read(width, height);
  DsValueReader reader(&s, mode);
  RValue v;
  // A grid with a side of 0 has no cells however long the other side is.
  for (int32_t x = 0; height > 0 && x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      if (!reader.Read(&v)) return false;
      read.Set(x, y, &v);
    }
  }
  Assign(&read);
  return true;
}

bool CDS_Map::ReadText(const char* text, bool legacy) {
  ScopedLock lock(DsMutex_Get());
  Clear();
  if (!text || !text[0] || !text[1]) return false;
  if (text[1] == ':') {
    RValue key, value;
    for (const char* p = text; p[0] && p[1] == ':';) {
      int flags = p[0];
      p += 2;
      LegacyField(&key, &p, flags & 1);
      if (*p != ':') break;
      ++p;
      LegacyField(&value, &p, flags & 2);
      AppendUnchecked(&key, &value);
      if (*p != ',') break;
      ++p;
    }
    return true;
  }
  CStream s;
  int32_t mode = Open(&s, text, kMapBase, legacy);
  int32_t count;
  if (mode < 0 || !ReadCount(&s, &count)) return false;
  DsValueReader reader(&s, mode);
  RValue key, value;
  for (int32_t i = 0; i < count; ++i) {
    if (!reader.Read(&key) || !reader.Read(&value)) {
      Clear();
      return false;
    }
    Add(&key, &value);
  }
  return true;
}
