#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <string>

#include <httplib.h>

namespace quandrel {

/// The socket of one call, for httplib, after its head was read: httplib reads `received` first, then the rest of the
/// body until `read_deadline`, whatever the pace of the caller.
class ConnectionStream final : public httplib::Stream {
 public:
  /// Each wait to write lasts `write_timeout` at most. The socket stays open.
  ConnectionStream(socket_t socket, std::string received, std::chrono::steady_clock::time_point read_deadline,
                   std::chrono::seconds write_timeout)
      : socket_(socket), received_(std::move(received)), read_deadline_(read_deadline), write_timeout_(write_timeout) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  bool WaitToRead() const;
  bool Wait(short events, std::chrono::milliseconds timeout) const;

  socket_t socket_;
  std::string received_;
  size_t received_from_ = 0;  ///< The next byte of `received_` to hand out.
  std::chrono::steady_clock::time_point read_deadline_;
  std::chrono::seconds write_timeout_;
  std::array<char, 4096> buffer_{};  // httplib reads a chunked body's lines a byte at a time.
  size_t buffered_from_ = 0;
  size_t buffered_to_ = 0;
};

}  // namespace quandrel
