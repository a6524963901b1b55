#include "audio/ogg_decoder.h"

#include <tremor/ivorbisfile.h>

#include <cstring>

#include "io/buffers/load_save.h"

struct OggStream::Impl {
  OggVorbis_File file{};
  bool open = false;
  OggBytes bytes;
  size_t at = 0;
  FILE* disk = nullptr;

  ~Impl() {
    if (open)
      ov_clear(&file);  // closes the disk file through the close callback
    else if (disk)
      std::fclose(disk);
  }
};

namespace {

size_t MemoryRead(void* out, size_t size, size_t count, void* source) {
  auto* s = static_cast<OggStream::Impl*>(source);
  size_t want = size * count;
  size_t left = s->bytes->size() - s->at;
  if (want > left) want = left;
  if (want > 0) std::memcpy(out, s->bytes->data() + s->at, want);
  s->at += want;
  return size ? want / size : 0;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<OggStream::Impl*>(source);
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<int64_t>(s->at)
                                      : static_cast<int64_t>(s->bytes->size());
  int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(s->bytes->size())) return -1;
  s->at = static_cast<size_t>(to);
  return 0;
}

long MemoryTell(void* source) {
  return static_cast<long>(static_cast<OggStream::Impl*>(source)->at);
}
int MemoryClose(void*) {
  return 0;
}

size_t DiskRead(void* out, size_t size, size_t count, void* source) {
  return std::fread(out, size, count, static_cast<OggStream::Impl*>(source)->disk);
}
int DiskSeek(void* source, ogg_int64_t offset, int whence) {
  return fseeko(static_cast<OggStream::Impl*>(source)->disk, static_cast<off_t>(offset), whence);
}
long DiskTell(void* source) {
  return static_cast<long>(ftello(static_cast<OggStream::Impl*>(source)->disk));
}
int DiskClose(void* source) {
  auto* s = static_cast<OggStream::Impl*>(source);
  if (s->disk) std::fclose(s->disk);
  s->disk = nullptr;
  return 0;
}

}  // namespace

OggStream::OggStream() : impl_(std::make_unique<Impl>()) {}
OggStream::~OggStream() = default;

namespace {

bool Start(OggStream::Impl& s, ov_callbacks callbacks, int32_t* rate, int32_t* channels, std::string* error) {
  if (ov_open_callbacks(&s, &s.file, nullptr, 0, callbacks) != 0) {
    *error = "not a readable Ogg Vorbis stream";
    return false;
  }
  s.open = true;
  vorbis_info* info = ov_info(&s.file, -1);
  if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1000 || info->rate > 384000) {
    *error = "only one or two channels at a usual rate are played";
    return false;
  }
  *rate = static_cast<int32_t>(info->rate);
  *channels = info->channels;
  return true;
}

}  // namespace

bool OggStream::OpenMemory(OggBytes bytes, std::string* error) {
  impl_->bytes = std::move(bytes);
  if (!impl_->bytes) impl_->bytes = std::make_shared<std::vector<uint8_t>>();
  return Start(*impl_, {MemoryRead, MemorySeek, MemoryClose, MemoryTell}, &rate_, &channels_, error);
}

bool OggStream::OpenFile(const char* path, std::string* error) {
  impl_->disk = LoadSave_fopenUTF8(path, "rb");
  if (!impl_->disk) {
    *error = std::string("cannot open ") + path;
    return false;
  }
  return Start(*impl_, {DiskRead, DiskSeek, DiskClose, DiskTell}, &rate_, &channels_, error);
}

long OggStream::Read(int16_t* out, long frames) {
  if (!impl_->open) return -1;
  char* bytes = reinterpret_cast<char*>(out);
  long want = frames * channels_ * 2;
  long got = 0;
  while (got < want) {
    int section = 0;
    long n = ov_read(&impl_->file, bytes + got, static_cast<int>(want - got), &section);
    if (n == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
    if (n < 0) return -1;
    if (n == 0) break;
    // A chained stream whose later link has another layout cannot be mixed.
    vorbis_info* info = ov_info(&impl_->file, section);
    if (!info || info->channels != channels_) return -1;
    got += n;
  }
  return got / (channels_ * 2);
}

bool OggStream::Seek(int64_t frame) {
  return impl_->open && ov_pcm_seek(&impl_->file, frame) == 0;
}

bool Ogg_DecodeAll(OggBytes bytes, PcmSound* out, std::string* error) {
  OggStream stream;
  if (!stream.OpenMemory(std::move(bytes), error)) return false;
  out->rate = stream.Rate();
  out->channels = stream.Channels();
  out->samples.clear();
  int16_t block[4096];
  long frames = static_cast<long>(sizeof block / sizeof block[0]) / stream.Channels();
  for (;;) {
    long n = stream.Read(block, frames);
    if (n < 0) {
      *error = "the Ogg Vorbis stream is damaged";
      return false;
    }
    if (n == 0) return true;
    out->samples.insert(out->samples.end(), block, block + n * stream.Channels());
  }
}

bool Ogg_Looks(const uint8_t* data, size_t size) {
  return size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}
