// Response header lines from any bytes: the input is cut at line feeds and
// each piece handed to the header collector as the HTTP worker does, then
// the fields are checked against the collector's promises.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HttpResponseHeaders headers;
  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && text[i] != '\n') continue;
    HttpHeaders_AddLine(&headers, text + start, i - start + (i < size ? 1 : 0));
    start = i + 1;
  }
  for (size_t i = 0; i < headers.fields.size(); ++i) {
    for (size_t j = i + 1; j < headers.fields.size(); ++j) {
      if (headers.fields[i].first == headers.fields[j].first) std::abort();
    }
  }
  if (headers.contentLength < -1) std::abort();
  return 0;
}
