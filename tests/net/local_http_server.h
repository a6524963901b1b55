#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the HTTP tests: one connection
// at a time, one request per connection. Each path answers from a table;
// "/echo" answers with the request it received (headers and body), so a
// test sees what the client sent.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

class LocalHttpServer {
 public:
  struct Reply {
    std::string headers;  // extra header lines, each ending "\r\n"
    std::string body;
  };

  LocalHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LocalHttpServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }

  void Route(const std::string& path, Reply reply) { routes_[path] = std::move(reply); }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void Serve() {
    while (!stopping_) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      Answer(client, ReadRequest(client));
      close(client);
    }
  }

  static std::string ReadRequest(int client) {
    std::string request;
    char chunk[4096];
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;
    for (;;) {
      if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + wanted) break;
      const ssize_t n = recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      request.append(chunk, static_cast<size_t>(n));
      if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
        for (const char* name : {"Content-Length: ", "content-length: "}) {
          const size_t at = request.find(name);
          if (at != std::string::npos && at < headerEnd) wanted = std::strtoul(request.c_str() + at + 16, nullptr, 10);
        }
      }
    }
    return request;
  }

  void Answer(int client, const std::string& request) {
    const size_t space = request.find(' ');
    const std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
    Reply reply;
    if (path == "/echo") {
      reply.body = request;
    } else if (auto it = routes_.find(path); it != routes_.end()) {
      reply = it->second;
    }
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply.body.size()) +
                                 "\r\nConnection: close\r\n" + reply.headers + "\r\n" + reply.body;
    send(client, response.data(), response.size(), MSG_NOSIGNAL);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::map<std::string, Reply> routes_;
  std::thread thread_;
};
