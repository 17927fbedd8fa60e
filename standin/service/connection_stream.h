#pragma once

#include <array>
#include <chrono>
#include <cstddef>

#include <httplib.h>

namespace quandrel {

/// The socket of one call, for httplib, which on its own reads any number of header lines and keeps them all. Reading
/// fails once the request line and the headers together pass `kMaxHeadBytes`; the body is not counted.
class ConnectionStream final : public httplib::Stream {
 public:
  static constexpr size_t kMaxHeadBytes = size_t{64} << 10;

  /// Each wait for the socket lasts `timeout` at most. The socket stays open.
  ConnectionStream(socket_t socket, std::chrono::seconds timeout) : socket_(socket), timeout_(timeout) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  bool Wait(short events) const;
  /// Follows the head up to its blank line.
  void Count(const char* data, size_t size);

  socket_t socket_;
  std::chrono::seconds timeout_;
  std::array<char, 4096> buffer_{};  // httplib reads the head a byte at a time.
  size_t buffered_from_ = 0;
  size_t buffered_to_ = 0;
  size_t head_bytes_ = 0;
  int line_ends_seen_ = 0;  ///< Of "\r\n\r\n", in a row.
};

}  // namespace quandrel
