#pragma once
// A small non-blocking TCP client over POSIX sockets: connect starts the
// connection and returns at once; writes and reads never wait.
#include <cstddef>
#include <cstdint>

namespace platform {

class TcpClient {
 public:
  TcpClient() = default;
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Starts connecting to host:port; false (with errno in *error) when it
  // cannot even start.
  bool Connect(const char* host, int port, int* error);
  bool IsOpen() const { return fd_ >= 0; }
  // True once the connection is made; false while it is pending or failed.
  bool Connected();
  // Writes all of the bytes; -1 on failure (a pending connection counts).
  long Write(const uint8_t* data, size_t size);
  // Bytes read (0 when none are waiting), -1 when the peer closed or failed.
  long Read(uint8_t* out, size_t capacity);
  void Close();

 private:
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace platform
