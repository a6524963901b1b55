#pragma once
// Reliable datagrams on a UDP socket switched to reliable mode: each one
// carries a checksum and a sequence id, is kept until the receiver
// acknowledges it and is sent again while it is not; the receiver drops
// damaged and repeated datagrams and acknowledges what it got once a second.
//
// Wire format (little-endian), in place of the packet header:
//   0  checksum   CRC-32 register over bytes 4 to the end, not inverted
//   4  type       0 plain, 1 reliable data, 2 acknowledgements
//   5  zero (3 bytes)
//   8  sequence id (types 1 and 2; a plain datagram's payload starts here)
//   12 body       data, or the acknowledged ids 4 bytes each
//
// Main thread only, under "SocketMutex".
#include <cstddef>
#include <cstdint>

constexpr int32_t kRelyHeaderSize = 12;
enum : uint8_t { kRelyPlain = 0, kRelyData = 1, kRelyAcks = 2 };

// Builds, sends and keeps a type-1 datagram of the bytes. The payload bytes
// sent; -4 when 12 bytes or fewer went out; a failed send's negative result.
int32_t Rely_Send(int32_t socketId, const char* host, int32_t port, const uint8_t* data, int32_t size);
// Checks and consumes one received datagram: the start of its payload
// (which runs to the datagram's end), or null when it carries none for the
// script (damaged, repeated, acknowledgements, malformed).
const uint8_t* Rely_Unpack(int32_t socketId, const uint8_t* datagram, int32_t length, const char* sender,
                           int32_t senderPort);
// False when the id came from that peer already.
bool Rely_RecordReceived(int32_t socketId, const char* sender, int32_t senderPort, uint32_t sequenceId);
// Keeps a sent datagram (its buffer is taken over) for resending.
void Rely_KeepForResend(int32_t socketId, const char* host, int32_t port, int32_t buffer,
                        uint32_t sequenceId);
// The buffer's bytes (size -1: its used size) as one datagram without a
// header from the socket (or a server's listening socket); -1 when the
// buffer or the socket does not exist.
int32_t Rely_SendRaw(int32_t socketId, const char* host, int32_t port, int32_t buffer, int32_t size);

// The timers, once a frame: acknowledgements of peers last flushed more than
// a second ago, then at most one resend of the oldest datagram kept for more
// than three seconds; peers silent for a minute with nothing owed go.
void Rely_Update();
// A socket going takes its peers and kept datagrams with it (a later socket
// with the same id must never resend them).
void Rely_ForgetSocket(int32_t socketId);

// What the layer holds (tests and the debug console).
size_t Rely_PeerCount();
size_t Rely_KeptCount();

// The CRC over bytes 4 to the end of a datagram of length >= 4.
uint32_t Rely_Checksum(const uint8_t* datagram, int64_t length);
