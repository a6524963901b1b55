#include "shell/extensions/extension_chunk.h"

#include "shell/data/game_image.h"

namespace {

// Records sit anywhere in the image, but their offset lists are bounded by
// what the image can hold, so a damaged count never reserves gigabytes.
class Reader {
 public:
  Reader(std::span<const uint8_t> image, std::string* error)
      : image_(image), error_(error), budget_(image.size() / 8) {}

  // Real records never share bytes; lists that point at one record again and
  // again would multiply without this bound.
  bool Spend() { return budget_-- > 0 || Fail("more records than the file can hold"); }

  bool U32(size_t at, uint32_t* out) {
    return Image_U32(image_, at, out) || Fail("a record runs past the file");
  }
  bool I32(size_t at, int32_t* out) {
    uint32_t v = 0;
    if (!U32(at, &v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  // A string reference: 0 is the empty text.
  bool Text(size_t at, std::string* out) {
    uint32_t ref = 0;
    if (!U32(at, &ref)) return false;
    if (ref == 0) {
      out->clear();
      return true;
    }
    const char* text = Image_Text(image_, ref);
    if (!text) return Fail("a text lies outside the file");
    *out = text;
    return true;
  }
  // A count followed by that many words, all inside the image.
  bool List(size_t at, uint32_t* count) {
    if (!U32(at, count)) return false;
    if (!Image_Fits(image_, at + 4, static_cast<size_t>(*count) * 4))
      return Fail("a list runs past the file");
    return true;
  }
  bool Fail(const char* why) {
    if (error_->empty()) *error_ = why;
    return false;
  }

 private:
  std::span<const uint8_t> image_;
  std::string* error_;
  size_t budget_;
};

bool ReadFunction(Reader& r, size_t at, CExtensionFunction* f) {
  uint32_t count = 0;
  if (!r.Text(at, &f->name) || !r.I32(at + 4, &f->id) || !r.I32(at + 8, &f->kind) ||
      !r.I32(at + 12, &f->returnType) || !r.Text(at + 16, &f->externalName) || !r.List(at + 20, &count))
    return false;
  if (f->id < 0 || f->id > (1 << 20)) return r.Fail("a function id is out of range");
  f->argumentCount = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count && i < 16; ++i)
    if (!r.I32(at + 24 + 4 * i, &f->argumentTypes[i])) return false;
  return true;
}

bool ReadFile(Reader& r, size_t at, CExtensionFile* file) {
  uint32_t count = 0;
  if (!r.Text(at, &file->fileName) || !r.Text(at + 4, &file->finalName) || !r.Text(at + 8, &file->initName) ||
      !r.I32(at + 12, &file->kind) || !r.List(at + 16, &count))
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    if (!r.U32(at + 20 + 4 * i, &offset)) return false;
    if (offset == 0) return r.Fail("a function record offset is 0");
    if (!r.Spend()) return false;
    auto f = std::make_unique<CExtensionFunction>();
    if (!ReadFunction(r, offset, f.get())) return false;
    file->functions.push_back(std::move(f));
  }
  return true;
}

bool ReadOption(Reader& r, size_t at, CExtensionOption* o) {
  return r.Text(at, &o->name) && r.Text(at + 4, &o->value) && r.I32(at + 8, &o->kind);
}

// A list offset of 0 is an empty list.
template <class T, class ReadOne>
bool ReadRecords(Reader& r, uint32_t listOffset, std::vector<std::unique_ptr<T>>* out, ReadOne read) {
  if (listOffset == 0) return true;
  uint32_t count = 0;
  if (!r.List(listOffset, &count)) return false;
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    if (!r.U32(listOffset + 4 + 4 * static_cast<size_t>(i), &offset)) return false;
    if (offset == 0) continue;
    if (!r.Spend()) return false;
    auto record = std::make_unique<T>();
    if (!read(r, offset, record.get())) return false;
    (*out)[i] = std::move(record);
  }
  return true;
}

bool ReadPackage(Reader& r, size_t at, CExtensionPackage* p) {
  uint32_t files = 0, options = 0;
  return r.Text(at, &p->folderName) && r.Text(at + 4, &p->name) && r.Text(at + 8, &p->version) &&
         r.Text(at + 12, &p->fourth) && r.U32(at + 16, &files) && r.U32(at + 20, &options) &&
         ReadRecords(r, files, &p->files, ReadFile) && ReadRecords(r, options, &p->options, ReadOption);
}

}  // namespace

bool EXTN_Read(std::span<const uint8_t> image, size_t offset, size_t size, ExtensionPackages* out,
               std::string* error) {
  out->clear();
  error->clear();
  Reader r(image, error);
  if (!Image_Fits(image, offset, size)) return r.Fail("the chunk runs past the file");
  uint32_t count = 0;
  if (size < 4 || !r.U32(offset, &count) || count > (size - 4) / 4)
    return r.Fail("the package list runs past the chunk");
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    r.U32(offset + 4 + 4 * static_cast<size_t>(i), &at);
    if (at == 0) continue;
    if (!r.Spend()) {
      out->clear();
      return false;
    }
    auto p = std::make_unique<CExtensionPackage>();
    if (!ReadPackage(r, at, p.get())) {
      out->clear();
      return false;
    }
    (*out)[i] = std::move(p);
  }
  return true;
}
