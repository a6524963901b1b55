#pragma once
// Ogg Vorbis decoding through the integer decoder's file interface, over
// bytes held in memory or over a file on disk. One or two channels only.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/pcm.h"

using OggBytes = std::shared_ptr<const std::vector<uint8_t>>;

class OggStream {
 public:
  OggStream();
  ~OggStream();
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;

  bool OpenMemory(OggBytes bytes, std::string* error);
  bool OpenFile(const char* path, std::string* error);
  int32_t Rate() const { return rate_; }
  int32_t Channels() const { return channels_; }
  // Decodes up to `frames` frames into out (interleaved); the number read,
  // 0 at the end, -1 on a damaged stream.
  long Read(int16_t* out, long frames);
  // Moves to a frame from the start; false when the stream cannot seek.
  bool Seek(int64_t frame);

  struct Impl;  // the decoder's state and its data source

 private:
  std::unique_ptr<Impl> impl_;
  int32_t rate_ = 0;
  int32_t channels_ = 0;
};

// Decodes a whole stream held in memory.
bool Ogg_DecodeAll(OggBytes bytes, PcmSound* out, std::string* error);
// True when the bytes start like an Ogg stream.
bool Ogg_Looks(const uint8_t* data, size_t size);
