#pragma once
// The runner's own wire format: the 12-byte packet header, the debugger's
// packet header, and the connect handshake (greeting, refusal and the two
// signature blocks). Every build that must talk to another uses these
// values; none of the handshake messages carries a packet header.
#include <cstdint>
#include <cstring>

constexpr uint32_t kPacketMagic = 0xDEADC0DE;
constexpr uint32_t kPacketHeaderSize = 12;
constexpr uint32_t kDebuggerMagic = 0xBE11C0DE;
constexpr uint32_t kDebuggerHeaderWord = 44;

// The largest message a peer may announce; a bigger one is malformed, so that
// a lying header cannot make the partial buffer grow without bound.
constexpr int64_t kMaxMessageSize = int64_t{64} << 20;

// "TQ:Studio-Connect" and its terminating zero.
constexpr char kGreeting[] = "TQ:Studio-Connect";
constexpr int32_t kGreetingSize = 18;
constexpr char kRefusal[] = "TQ:BYE";
constexpr int32_t kRefusalSize = 6;

// Client block: sig1, sig2, 16, a word the server does not examine.
constexpr uint32_t kClientSignature1 = 0x4B51434E;  // "NCQK"
constexpr uint32_t kClientSignature2 = 0x746E6C43;  // "Clnt"
constexpr int32_t kClientBlockSize = 16;
// Server block: sig1, sig2, 12.
constexpr uint32_t kServerSignature1 = 0x4B51534E;  // "NSQK"
constexpr uint32_t kServerSignature2 = 0x72767253;  // "Srvr"
constexpr int32_t kServerBlockSize = 12;

inline uint32_t Wire_Read32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void Wire_Write32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void Wire_WritePacketHeader(uint8_t* p, uint32_t payloadLength) {
  Wire_Write32(p, kPacketMagic);
  Wire_Write32(p + 4, kPacketHeaderSize);
  Wire_Write32(p + 8, payloadLength);
}

// Prints 16 bytes a line: offset, the bytes in hex, then letters and digits
// (anything else as ".").
void NetworkDebug_HexDump(const uint8_t* data, int64_t length);
