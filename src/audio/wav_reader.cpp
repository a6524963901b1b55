#include "audio/wav_reader.h"

#include <cstring>

namespace {

uint32_t U32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool Wav_Looks(const uint8_t* data, size_t size) {
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

bool Wav_Read(const uint8_t* data, size_t size, PcmSound* out, std::string* error) {
  if (!Wav_Looks(data, size)) return Fail(error, "not a RIFF WAVE file");
  bool haveFormat = false;
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t at = 12;
  // Sub-chunks are {tag, length, bytes, a pad byte when the length is odd}.
  while (size - at >= 8) {
    const uint8_t* tag = data + at;
    uint32_t length = U32(data + at + 4);
    at += 8;
    if (length > size - at) return Fail(error, "a part of the file runs past its end");
    if (std::memcmp(tag, "fmt ", 4) == 0) {
      if (length < 16) return Fail(error, "the format part is too short");
      uint16_t format = U16(data + at);
      channels = U16(data + at + 2);
      rate = U32(data + at + 4);
      bits = U16(data + at + 14);
      if (format != 1) return Fail(error, "only PCM data is read");
      if (bits != 16) return Fail(error, "only 16-bit samples are read");
      if (channels != 1 && channels != 2) return Fail(error, "only one or two channels are read");
      if (rate < 1000 || rate > 384000) return Fail(error, "the sample rate is out of range");
      haveFormat = true;
    } else if (std::memcmp(tag, "data", 4) == 0) {
      if (!haveFormat) return Fail(error, "the data comes before the format");
      size_t frameBytes = 2u * channels;
      size_t frames = length / frameBytes;
      out->rate = static_cast<int32_t>(rate);
      out->channels = channels;
      out->samples.resize(frames * channels);
      for (size_t i = 0; i < out->samples.size(); ++i)
        out->samples[i] = static_cast<int16_t>(U16(data + at + 2 * i));
      return true;
    }
    at += length;
    if (length & 1) {
      if (at >= size) break;
      ++at;
    }
  }
  return Fail(error, haveFormat ? "no sample data" : "no format part");
}
