#include "net/web_socket_frames.h"

#include <cstring>

#include "core/errors/console.h"
#include "core/values/utf8.h"
#include "io/digests/base64.h"
#include "io/digests/sha1.h"

const char* WebSocket_HeaderFault(const uint8_t* p, WsSender sender) {
  if (p[0] & 0x70) return "has reserved bits set";
  const bool masked = (p[1] & 0x80) != 0;
  if (sender == WsSender::Client && !masked) return "is not masked";
  if (sender == WsSender::Server && masked) return "is masked";
  const uint8_t opcode = p[0] & 0x0F;
  const bool control = opcode == kWsClose || opcode == kWsPing || opcode == kWsPong;
  if (control && !(p[0] & 0x80)) return "is a fragmented control frame";
  if (control && (p[1] & 0x7F) > 125) return "is a control frame over 125 bytes";
  return nullptr;
}

int32_t WebSocket_CloseFault(const uint8_t* payload, int64_t length) {
  if (length == 0) return 0;
  if (length == 1) return kWsCloseProtocolError;
  const int32_t code = payload[0] << 8 | payload[1];
  const bool known =
      (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
  if (!known) return kWsCloseProtocolError;
  return UTF8_IsWellFormed(payload + 2, static_cast<size_t>(length - 2)) ? 0 : kWsCloseInvalidText;
}

void WebSocket_LogHeaderFault(int32_t socketId, const char* fault, const uint8_t* p) {
  DebugConsole->Output("Socket(%d): WebSocket frame %s (header is 0x%x 0x%x), closing.\n", socketId, fault,
                       p[0], p[1]);
}

void WebSocket_LogNotText(int32_t socketId) {
  DebugConsole->Output("Socket(%d): WebSocket text message is not UTF-8, closing.\n", socketId);
}

WsParse WebSocket_ParseFrame(const uint8_t* p, int64_t n, int64_t limit, WsFrame* out) {
  if (n < 2) return WsParse::Incomplete;
  out->byte0 = p[0];
  out->fin = (p[0] & 0x80) != 0;
  out->opcode = p[0] & 0x0F;
  out->masked = (p[1] & 0x80) != 0;
  const uint8_t small = p[1] & 0x7F;
  int64_t at = 2;
  uint64_t length = small;
  if (small == 126) {
    if (n < 4) return WsParse::Incomplete;
    length = uint64_t{p[2]} << 8 | p[3];
    at = 4;
  } else if (small == 127) {
    if (n < 10) return WsParse::Incomplete;
    length = 0;
    for (int i = 0; i < 8; ++i) length = length << 8 | p[2 + i];
    at = 10;
  }
  if (length > static_cast<uint64_t>(limit)) {
    out->payloadLength = length > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(length);
    return WsParse::TooLarge;
  }
  if (out->masked) {
    if (n < at + 4) return WsParse::Incomplete;
    std::memcpy(out->key, p + at, 4);
    at += 4;
  }
  out->headerSize = at;
  out->payloadLength = static_cast<int64_t>(length);
  return n - at >= out->payloadLength ? WsParse::Frame : WsParse::Incomplete;
}

void WebSocket_Unmask(uint8_t* payload, int64_t n, const uint8_t key[4], int64_t offset) {
  uint8_t k[8];
  for (int i = 0; i < 8; ++i) k[i] = key[(offset + i) & 3];
  uint64_t word;
  std::memcpy(&word, k, 8);
  int64_t i = 0;
  // Eight bytes at a time: the key repeats every four, so every eight too.
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, payload + i, 8);
    v ^= word;
    std::memcpy(payload + i, &v, 8);
  }
  for (; i < n; ++i) payload[i] ^= k[i & 7];
}

int64_t WebSocket_HeaderSize(int64_t length, bool masked) {
  const int64_t base = length <= 125 ? 2 : length < 65536 ? 4 : 10;
  return base + (masked ? 4 : 0);
}

int64_t WebSocket_WriteHeader(uint8_t* out, uint8_t byte0, int64_t length, const uint8_t* maskKey) {
  const uint8_t maskBit = maskKey ? 0x80 : 0;
  out[0] = byte0;
  int64_t at = 2;
  if (length <= 125) {
    out[1] = static_cast<uint8_t>(maskBit | length);
  } else if (length < 65536) {
    out[1] = maskBit | 126;
    out[2] = static_cast<uint8_t>(length >> 8);
    out[3] = static_cast<uint8_t>(length);
    at = 4;
  } else {
    out[1] = maskBit | 127;
    for (int i = 0; i < 8; ++i)
      out[2 + i] = static_cast<uint8_t>(static_cast<uint64_t>(length) >> (56 - 8 * i));
    at = 10;
  }
  if (maskKey) {
    std::memcpy(out + at, maskKey, 4);
    at += 4;
  }
  return at;
}

bool WebSocket_WriteFrame(uint8_t* buffer, int64_t* size, const uint8_t* data, int64_t length, bool text) {
  const int64_t header = WebSocket_HeaderSize(length, false);
  if (!buffer || *size < header + length) {
    *size = header + length;
    return false;
  }
  WebSocket_WriteHeader(buffer, text ? 0x81 : 0x82, length, nullptr);
  if (length > 0) std::memcpy(buffer + header, data, static_cast<size_t>(length));
  *size = header + length;
  return true;
}

void WebSocket_AppendFrame(std::vector<uint8_t>* out, uint8_t opcode, const uint8_t* data, int64_t length,
                           const uint8_t* maskKey) {
  uint8_t header[14];
  const int64_t headerSize =
      WebSocket_WriteHeader(header, static_cast<uint8_t>(0x80 | opcode), length, maskKey);
  const size_t start = out->size();
  out->insert(out->end(), header, header + headerSize);
  if (length <= 0) return;
  out->insert(out->end(), data, data + length);
  if (maskKey) WebSocket_Unmask(out->data() + start + headerSize, length, maskKey);
}

std::string WebSocket_AcceptValue(const char* key, size_t length) {
  SHA1Context sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, key, static_cast<int64_t>(length));
  SHA1_Update(&sha, kWebSocketKeySuffix, sizeof kWebSocketKeySuffix - 1);
  SHA1_Final(&sha);
  uint8_t digest[20];
  for (int i = 0; i < 5; ++i) {
    for (int b = 0; b < 4; ++b) digest[4 * i + b] = static_cast<uint8_t>(sha.hash[i] >> (24 - 8 * b));
  }
  char text[32];
  Base64_Encode(digest, 20, text, sizeof text);
  return text;
}
