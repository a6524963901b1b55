// Reliable UDP: sending and keeping, receiving and acknowledging, and the
// two timers.
//
// A peer's received ids not yet acknowledged are acknowledged before there
// are 255 of them. Repeats are found in a window of the 32,768 ids below the
// newest one received, one bit each: a resend that comes long after its
// first copy is still known, in a fixed 4 KiB a peer.
//
// Peers are found by their address, port and socket in a hash map, and
// kept in the order they were last heard from. There are at most kMaxPeers:
// a sender that changes its port with every datagram makes a peer of each,
// and past the bound the one heard from longest ago is forgotten (its owed
// acknowledgements sent first). A forgotten peer's window goes with it, so
// a very late resend from it would be taken as new.
#include "net/reliable_udp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/time/timing.h"
#include "core/values/crc32.h"
#include "io/buffers/buffer_table.h"
#include "net/kk_server.h"
#include "net/kk_socket.h"
#include "net/socket_table.h"
#include "net/tqs_protocol.h"

namespace {

constexpr size_t kMaxOwed = 254;
constexpr uint32_t kWindow = 32768;
constexpr int64_t kFlushAfter = 1000000;  // microseconds
constexpr int64_t kResendAfter = 3000000;
constexpr int64_t kForgetAfter = 60000000;  // a silent peer with nothing owed
// Repeats acknowledged again at the next flush, at most this many a peer.
constexpr size_t kMaxRepeatsOwed = 255;
// An acknowledgement datagram is sent again this many times at most: a lost
// one is made good by the acknowledgement of the sender's resend, so none is
// owed for ever. Kept acknowledgements are bounded; past the bound the
// oldest goes.
constexpr int kAckResends = 2;
constexpr size_t kMaxKeptAcks = 1024;
constexpr size_t kMaxPeers = 1024;

// The ids received from one peer: the newest, and a bit for each of the
// kWindow ids up to it. Ids are compared as serial numbers, so the window
// goes on past the counter's wrap. An id older than the window starts the
// window again from it: the sender was restarted with its counter at 1 (a
// resend that late could not be told from that).
class RelyWindow {
 public:
  bool Has(uint32_t id) const {
    if (!any_ || static_cast<int32_t>(id - newest_) > 0 || newest_ - id >= kWindow) return false;
    return (bits_[Word(id)] >> (id & 63)) & 1;
  }
  void Add(uint32_t id) {
    if (!any_ || (static_cast<int32_t>(id - newest_) <= 0 && newest_ - id >= kWindow)) {
      any_ = true;
      newest_ = id;
      bits_.fill(0);
    } else if (const uint32_t ahead = id - newest_; static_cast<int32_t>(ahead) > 0) {
      // The ids the window moves past go out of it.
      if (ahead >= kWindow) {
        bits_.fill(0);
      } else {
        for (uint32_t k = newest_ + 1; k != id + 1;) {
          if ((k & 63) == 0 && id - k >= 63) {
            bits_[Word(k)] = 0;
            k += 64;
          } else {
            bits_[Word(k)] &= ~(uint64_t{1} << (k & 63));
            ++k;
          }
        }
      }
      newest_ = id;
    }
    bits_[Word(id)] |= uint64_t{1} << (id & 63);
  }

 private:
  static size_t Word(uint32_t id) { return (id % kWindow) / 64; }
  std::array<uint64_t, kWindow / 64> bits_{};
  uint32_t newest_ = 0;
  bool any_ = false;
};

struct RelyPeer {
  std::string address;
  int32_t port = 0;
  int32_t socketId = -1;
  RelyWindow received;
  std::vector<uint32_t> owed;  // received and not yet acknowledged, in order
  int64_t lastFlush = 0;
  int64_t lastHeard = 0;
  // Ids that came again: their first acknowledgement may have been lost, so
  // the sender hears of them once more rather than resending for ever.
  std::vector<uint32_t> repeats;

  void FlushAcks();
};

struct RelyResend {
  uint32_t sequenceId = 0;
  int32_t buffer = -1;
  std::string address;
  int32_t port = 0;
  int32_t socketId = -1;
  int64_t sent = 0;
  bool acks = false;  // an acknowledgement datagram
  int resends = 0;
};

struct PeerKey {
  int32_t socketId;
  int32_t port;
  std::string address;
  bool operator==(const PeerKey&) const = default;
};
struct PeerKeyHash {
  size_t operator()(const PeerKey& k) const {
    return std::hash<std::string>()(k.address) ^ (static_cast<size_t>(static_cast<uint32_t>(k.port)) << 1) ^
           (static_cast<size_t>(static_cast<uint32_t>(k.socketId)) << 17);
  }
};

using PeerList = std::list<RelyPeer>;
PeerList g_peers;  // the one heard from longest ago first
std::unordered_map<PeerKey, PeerList::iterator, PeerKeyHash> g_peerIndex;

using KeptList = std::list<RelyResend>;
KeptList g_kept;  // sending order, the oldest first
// The kept datagrams by sequence id: an acknowledgement of many ids finds
// each at once.
std::unordered_map<uint32_t, KeptList::iterator> g_keptById;
size_t g_keptAcks = 0;
uint32_t g_nextSequence = 1;

void Remove(KeptList::iterator it) {
  auto found = g_keptById.find(it->sequenceId);
  if (found != g_keptById.end() && found->second == it) g_keptById.erase(found);
  if (it->acks) --g_keptAcks;
  Buffer_Delete(it->buffer);
  g_kept.erase(it);
}

void Keep(int32_t socketId, const char* host, int32_t port, int32_t buffer, uint32_t sequenceId, bool acks) {
  if (acks && g_keptAcks >= kMaxKeptAcks) {
    for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
      if (!it->acks) continue;
      Remove(it);
      break;
    }
  }
  RelyResend r;
  r.sequenceId = sequenceId;
  r.buffer = buffer;
  r.address = host ? host : "";
  r.port = port;
  r.socketId = socketId;
  r.sent = Timing_Time();
  r.acks = acks;
  g_kept.push_back(std::move(r));
  g_keptById[sequenceId] = std::prev(g_kept.end());
  if (acks) ++g_keptAcks;
}

void WriteHeader(uint8_t* p, uint32_t checksum, uint8_t type, uint32_t sequence) {
  Wire_Write32(p, checksum);
  p[4] = type;
  p[5] = p[6] = p[7] = 0;
  Wire_Write32(p + 8, sequence);
}

// A type-3 buffer holding a whole datagram of the header and body, its
// checksum filled in; -1 when none could be made.
int32_t BuildDatagram(uint8_t type, uint32_t sequence, const uint8_t* body, int32_t bodySize) {
  if (bodySize < 0 || bodySize > INT32_MAX - kRelyHeaderSize) return -1;
  const int32_t total = bodySize + kRelyHeaderSize;
  const int32_t index = Buffer_Create(total, buffer_fast, 1);
  IBuffer* b = Buffer_Get(index);
  if (!b) return -1;
  WriteHeader(b->data, 0, type, sequence);
  if (bodySize > 0) std::memcpy(b->data + kRelyHeaderSize, body, static_cast<size_t>(bodySize));
  b->usedSize = total;
  Wire_Write32(b->data, Rely_Checksum(b->data, total));
  return index;
}

PeerList::iterator ErasePeer(PeerList::iterator it) {
  g_peerIndex.erase(PeerKey{it->socketId, it->port, it->address});
  return g_peers.erase(it);
}

// The peer of a datagram, now the one heard from last; a new one when none
// is known, the oldest forgotten to make room.
RelyPeer* HeardFrom(int32_t socketId, const char* sender, int32_t port, int64_t now, bool* fresh) {
  PeerKey key{socketId, port, sender};
  if (auto found = g_peerIndex.find(key); found != g_peerIndex.end()) {
    g_peers.splice(g_peers.end(), g_peers, found->second);
    *fresh = false;
    return &*found->second;
  }
  if (g_peers.size() >= kMaxPeers) {
    g_peers.front().FlushAcks();
    ErasePeer(g_peers.begin());
  }
  g_peers.emplace_back();
  RelyPeer* peer = &g_peers.back();
  peer->address = key.address;
  peer->port = port;
  peer->socketId = socketId;
  peer->lastFlush = now;
  g_peerIndex.emplace(std::move(key), std::prev(g_peers.end()));
  *fresh = true;
  return peer;
}

// Only the socket's own datagrams: another socket's peer cannot take away
// what this one still owes.
void RemoveAcknowledged(int32_t socketId, const uint8_t* body, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    auto found = g_keptById.find(Wire_Read32(body + 4 * i));
    if (found != g_keptById.end() && found->second->socketId == socketId) Remove(found->second);
  }
}

// A forgotten peer's acknowledgements go with it.
void ForgetAcksTo(const RelyPeer& peer) {
  for (auto it = g_kept.begin(); it != g_kept.end();) {
    auto next = std::next(it);
    if (it->acks && it->socketId == peer.socketId && it->port == peer.port && it->address == peer.address)
      Remove(it);
    it = next;
  }
}

}  // namespace

uint32_t Rely_Checksum(const uint8_t* datagram, int64_t length) {
  return CRC32_Buffer(datagram + 4, length - 4);
}

void RelyPeer::FlushAcks() {
  if (owed.empty() && repeats.empty()) return;
  std::vector<uint8_t> body((owed.size() + repeats.size()) * 4);
  size_t at = 0;
  for (const std::vector<uint32_t>* ids : {&owed, &repeats}) {
    for (uint32_t id : *ids) {
      Wire_Write32(&body[at], id);
      at += 4;
    }
  }
  owed.clear();
  repeats.clear();
  const uint32_t sequence = g_nextSequence++;
  const int32_t buffer = BuildDatagram(kRelyAcks, sequence, body.data(), static_cast<int32_t>(body.size()));
  if (buffer >= 0) {
    Rely_SendRaw(socketId, address.c_str(), port, buffer, -1);
    Keep(socketId, address.c_str(), port, buffer, sequence, true);
  }
  lastFlush = Timing_Time();
}

int32_t Rely_SendRaw(int32_t socketId, const char* host, int32_t port, int32_t buffer, int32_t size) {
  IBuffer* b = Buffer_Get(buffer);
  if (!b) return -1;
  SocketTableEntry* e = Socket_EntryInUse(socketId);
  kkSocket* s = !e ? nullptr : e->socket ? e->socket : e->server ? e->server->listening : nullptr;
  if (!s) return -1;
  if (size < 0 || size > b->usedSize) size = b->usedSize;
  return s->SendDatagram(host, port, b->data, size, false);
}

void Rely_KeepForResend(int32_t socketId, const char* host, int32_t port, int32_t buffer,
                        uint32_t sequenceId) {
  Keep(socketId, host, port, buffer, sequenceId, false);
}

int32_t Rely_Send(int32_t socketId, const char* host, int32_t port, const uint8_t* data, int32_t size) {
  const uint32_t sequence = g_nextSequence++;
  const int32_t buffer = BuildDatagram(kRelyData, sequence, data, size);
  if (buffer < 0) return -1;
  const int32_t sent = Rely_SendRaw(socketId, host, port, buffer, -1);
  Rely_KeepForResend(socketId, host, port, buffer, sequence);
  if (sent < 0) return sent;
  return sent > kRelyHeaderSize ? sent - kRelyHeaderSize : -4;
}

bool Rely_RecordReceived(int32_t socketId, const char* sender, int32_t senderPort, uint32_t sequenceId) {
  const int64_t now = Timing_Time();
  bool fresh = false;
  RelyPeer* peer = HeardFrom(socketId, sender, senderPort, now, &fresh);
  if (!fresh && peer->received.Has(sequenceId)) {
    DebugConsole->Output("Already received packet %d from %s:%d\n", static_cast<int>(sequenceId), sender,
                         senderPort);
    peer->lastHeard = now;
    const bool owed = std::find(peer->owed.begin(), peer->owed.end(), sequenceId) != peer->owed.end();
    if (!owed && peer->repeats.size() < kMaxRepeatsOwed) peer->repeats.push_back(sequenceId);
    return false;
  }
  peer->lastHeard = now;
  peer->received.Add(sequenceId);
  peer->owed.push_back(sequenceId);
  if (peer->owed.size() == kMaxOwed) peer->FlushAcks();
  return true;
}

const uint8_t* Rely_Unpack(int32_t socketId, const uint8_t* datagram, int32_t length, const char* sender,
                           int32_t senderPort) {
  auto malformed = [&](const char* why) -> const uint8_t* {
    DebugConsole->Output("RELY: malformed packet from %s:%d (%s).  discarding!\n", sender, senderPort, why);
    return nullptr;
  };
  if (length < 8) return malformed("too short");
  if (Wire_Read32(datagram) != Rely_Checksum(datagram, length)) {
    DebugConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", sender,
                         senderPort);
    return nullptr;
  }
  const uint8_t type = datagram[4];
  if (type == kRelyPlain) return datagram + 8;
  if (type != kRelyData && type != kRelyAcks) return malformed("unknown type");
  if (length < kRelyHeaderSize) return malformed("too short");
  const uint32_t sequence = Wire_Read32(datagram + 8);
  if (!Rely_RecordReceived(socketId, sender, senderPort, sequence)) return nullptr;
  if (type == kRelyData) return datagram + kRelyHeaderSize;
  RemoveAcknowledged(socketId, datagram + kRelyHeaderSize, (length - kRelyHeaderSize) / 4);
  return nullptr;
}

void Rely_Update() {
  const int64_t now = Timing_Time();
  for (auto it = g_peers.begin(); it != g_peers.end();) {
    if (now - it->lastFlush > kFlushAfter) it->FlushAcks();
    const bool silent = now - it->lastHeard > kForgetAfter && it->owed.empty() && it->repeats.empty();
    if (silent) ForgetAcksTo(*it);
    it = silent ? ErasePeer(it) : std::next(it);
  }
  while (!g_kept.empty() && now - g_kept.front().sent > kResendAfter) {
    RelyResend& oldest = g_kept.front();
    if ((oldest.acks && oldest.resends >= kAckResends) ||
        Rely_SendRaw(oldest.socketId, oldest.address.c_str(), oldest.port, oldest.buffer, -1) < 0) {
      Remove(g_kept.begin());
      continue;
    }
    ++oldest.resends;
    oldest.sent = now;
    g_kept.splice(g_kept.end(), g_kept, g_kept.begin());
    break;
  }
}

void Rely_ForgetSocket(int32_t socketId) {
  for (auto it = g_peers.begin(); it != g_peers.end();)
    it = it->socketId == socketId ? ErasePeer(it) : std::next(it);
  for (auto it = g_kept.begin(); it != g_kept.end();) {
    auto next = std::next(it);
    if (it->socketId == socketId) Remove(it);
    it = next;
  }
}

size_t Rely_PeerCount() {
  return g_peers.size();
}

size_t Rely_KeptCount() {
  return g_kept.size();
}
