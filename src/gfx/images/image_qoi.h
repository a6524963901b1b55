#pragma once
// Encoders of the runner's own page format, for the content build: "fioq"
// (the op stream) and "2zoq" (the same block packed with bzip2). The pixels
// are width x height RGBA words; both sides must fit in 16 bits. Decoding is
// ReadQOI (image_decode.h).
#include <cstdint>
#include <vector>

bool QOI_Encode(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out);
bool QOI_EncodePacked(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out);
