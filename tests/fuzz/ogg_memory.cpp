// Any bytes as an Ogg Vorbis stream held in memory: decoded whole, and
// streamed into a looping ring as a playing voice would take it. Either
// gives samples or a refusal; a damaged stream never reads past its bytes
// or spins.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/ogg_decoder.h"
#include "audio/stream_ring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  PcmSound pcm;
  std::string error;
  if (Ogg_DecodeAll(bytes, &pcm, &error) && pcm.channels != 1 && pcm.channels != 2) __builtin_trap();

  auto stream = std::make_unique<OggStream>();
  if (!stream->OpenMemory(bytes, &error)) return 0;
  StreamRing ring(std::move(stream), true);
  for (int pass = 0; pass < 4; ++pass) {
    ring.Fill();
    // The reader takes everything written, as the mixer would.
    ring.read.store(ring.write.load());
    if (ring.failed.load() || ring.finished.load()) break;
  }
  return 0;
}
