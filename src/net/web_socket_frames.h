#pragma once
// RFC 6455 frames, shared by the server's side and the client: byte 0 holds
// FIN (bit 7) and the opcode (low 4 bits); byte 1 the mask bit (bit 7) and a
// 7-bit length, where 126 means a 16-bit big-endian length follows and 127
// a 64-bit one; then the 4-byte masking key when the mask bit is set; then
// the payload. Clients mask every frame they send, servers none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint8_t {
  kWsContinuation = 0,
  kWsText = 1,
  kWsBinary = 2,
  kWsClose = 8,
  kWsPing = 9,
  kWsPong = 10,
};

// Close codes (RFC 6455 7.4.1): a normal close, an endpoint going away, a
// peer that broke the protocol, a text that is not UTF-8, a message too big.
constexpr int32_t kWsCloseNormal = 1000;
constexpr int32_t kWsCloseGoingAway = 1001;
constexpr int32_t kWsCloseProtocolError = 1002;
constexpr int32_t kWsCloseInvalidText = 1007;
constexpr int32_t kWsCloseTooBig = 1009;

// Whether a close's payload may be sent or taken: none, or a code a peer
// may send (1000-1003, 1007-1014, 3000-4999; never 1005, 1006 or 1015)
// with a UTF-8 reason. The code to fail the connection with otherwise
// (1002, or 1007 for the reason), 0 when it is good.
int32_t WebSocket_CloseFault(const uint8_t* payload, int64_t length);

// The suffix of the key whose digest is the accept value.
constexpr char kWebSocketKeySuffix[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

struct WsFrame {
  uint8_t byte0 = 0;
  uint8_t opcode = 0;
  bool fin = false;
  bool masked = false;
  uint8_t key[4] = {};
  int64_t headerSize = 0;     // with the masking key
  int64_t payloadLength = 0;  // never above the limit
};

enum class WsParse : uint8_t {
  Frame,       // header and payload are all there
  Incomplete,  // more bytes are needed
  TooLarge,    // the payload would exceed the limit: not a frame we take
};

// Examines the frame at p, of which n bytes have come. A payload above limit
// is refused whatever its length field claims, before any byte of it is
// needed.
// Who wrote the frame being read: a client masks every frame it sends, a
// server none.
enum class WsSender : uint8_t { Client, Server };

// What is wrong with a frame that its first two bytes show, or null: no
// extension is ever agreed on, so no reserved bit may be set; the mask bit
// must be the sender's; a control frame is whole and at most 125 bytes. An
// opcode nobody knows is left to the reader, which tells it once its frame
// is whole. Either side fails the connection with a close of
// kWsCloseProtocolError for any of these.
const char* WebSocket_HeaderFault(const uint8_t* p, WsSender sender);
// The console lines of a frame that fails the connection: a header fault
// (with the header's two bytes), and a text message that is not UTF-8.
void WebSocket_LogHeaderFault(int32_t socketId, const char* fault, const uint8_t* p);
void WebSocket_LogNotText(int32_t socketId);

WsParse WebSocket_ParseFrame(const uint8_t* p, int64_t n, int64_t limit, WsFrame* out);
// Byte i of the payload XOR key byte (offset + i) mod 4, in place.
void WebSocket_Unmask(uint8_t* payload, int64_t n, const uint8_t key[4], int64_t offset = 0);

// The header of a frame of this length: 2, 4 or 10 bytes, plus 4 for a key.
int64_t WebSocket_HeaderSize(int64_t length, bool masked);
// Writes a header into out (room for 14 bytes); the size written.
int64_t WebSocket_WriteHeader(uint8_t* out, uint8_t byte0, int64_t length, const uint8_t* maskKey);
// One unmasked frame, 0x81 for text and 0x82 for binary. When *size is
// smaller than the frame, *size becomes the size needed and the answer is
// false; else *size is the frame's size.
bool WebSocket_WriteFrame(uint8_t* buffer, int64_t* size, const uint8_t* data, int64_t length, bool text);
// Appends one frame (FIN set) to out, masked with the key when one is given.
void WebSocket_AppendFrame(std::vector<uint8_t>* out, uint8_t opcode, const uint8_t* data, int64_t length,
                           const uint8_t* maskKey);

// Base64 of the SHA-1 digest of the key followed by the suffix.
std::string WebSocket_AcceptValue(const char* key, size_t length);
