// Build-time encoder of Ogg Vorbis sounds (the runner only decodes them).
//
//   encode_ogg <in.wav> <out.ogg> [quality]
//       encodes a WAV file of 16-bit PCM in one or two channels
//   encode_ogg --tone <rate> <channels> <frames> <hz> <out.ogg> [quality]
//       encodes a sine tone at half of full scale (test fixtures)
//
// Quality runs from -0.1 to 1 (default 0.4).
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/wav_reader.h"

namespace {

bool WritePages(std::FILE* out, ogg_stream_state* os, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
    if (std::fwrite(page.header, 1, page.header_len, out) != static_cast<size_t>(page.header_len) ||
        std::fwrite(page.body, 1, page.body_len, out) != static_cast<size_t>(page.body_len))
      return false;
  }
  return true;
}

bool Encode(const PcmSound& pcm, const char* path, float quality) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, quality) != 0) {
    std::fclose(out);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);  // a fixed serial number keeps builds reproducible
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  bool ok = WritePages(out, &os, true);
  size_t frames = pcm.Frames();
  size_t at = 0;
  bool ended = false;
  while (ok && !ended) {
    size_t n = std::min<size_t>(1024, frames - at);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t f = 0; f < n; ++f)
        for (int c = 0; c < pcm.channels; ++c)
          buffer[c][f] = pcm.samples[(at + f) * pcm.channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    }
    while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (ok && vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        ok = WritePages(out, &os, false);
      }
    }
    if (n == 0) ended = true;
  }
  ok = ok && WritePages(out, &os, true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return std::fclose(out) == 0 && ok;
}

int Usage() {
  std::fprintf(stderr,
               "usage: encode_ogg <in.wav> <out.ogg> [quality]\n"
               "       encode_ogg --tone <rate> <channels> <frames> <hz> <out.ogg> [quality]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  PcmSound pcm;
  const char* out = nullptr;
  float quality = 0.4f;
  if (argc >= 7 && std::strcmp(argv[1], "--tone") == 0) {
    pcm.rate = std::atoi(argv[2]);
    pcm.channels = std::atoi(argv[3]);
    long frames = std::atol(argv[4]);
    double hz = std::atof(argv[5]);
    out = argv[6];
    if (argc > 7) quality = std::strtof(argv[7], nullptr);
    if (pcm.rate <= 0 || (pcm.channels != 1 && pcm.channels != 2) || frames <= 0) return Usage();
    for (long f = 0; f < frames; ++f)
      for (int c = 0; c < pcm.channels; ++c)
        pcm.samples.push_back(static_cast<int16_t>(16384 * std::sin(2 * M_PI * hz * (c + 1) * f / pcm.rate)));
  } else if (argc >= 3 && argv[1][0] != '-') {
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!Wav_Read(bytes.data(), bytes.size(), &pcm, &error)) {
      std::fprintf(stderr, "encode_ogg: %s: %s\n", argv[1], error.c_str());
      return 1;
    }
    out = argv[2];
    if (argc > 3) quality = std::strtof(argv[3], nullptr);
  } else {
    return Usage();
  }
  if (!Encode(pcm, out, quality)) {
    std::fprintf(stderr, "encode_ogg: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
