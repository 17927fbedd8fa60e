/*
 * Feeds httplib from a socket whose first bytes were already read. Reads use up those bytes first,
 * then a small buffer, and only then wait for the socket, up to one deadline for the whole call.
 * Writes wait with a timeout of their own each time.
 */
#include "service/connection_stream.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quandrel {
namespace {

using AddressOf = int (*)(int, sockaddr*, socklen_t*);

void Describe(socket_t socket, AddressOf address_of, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  // On failure, or for an address that isn't IPv4, the caller's values stay untouched.
  if (address_of(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.ss_family != AF_INET) return;
  const auto& inet = reinterpret_cast<const sockaddr_in&>(address);
  std::array<char, INET_ADDRSTRLEN> text{};
  inet_ntop(AF_INET, &inet.sin_addr, text.data(), text.size());
  ip = text.data();
  port = ntohs(inet.sin_port);
}

}  // namespace

bool ConnectionStream::Wait(short events, std::chrono::milliseconds timeout) const {
  pollfd watched{.fd = socket_, .events = events};
  int ready = 0;
  do {
    // A negative timeout would make poll wait forever, so a deadline that has passed becomes 0.
    ready = poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(timeout.count(), 0)));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

bool ConnectionStream::WaitToRead() const {
  const auto left = read_deadline_ - std::chrono::steady_clock::now();
  // Rounded up, so that the last 0.4 ms wait for 1 ms rather than not at all.
  return Wait(POLLIN, std::chrono::ceil<std::chrono::milliseconds>(left));
}

bool ConnectionStream::is_readable() const {
  return received_from_ < received_.size() || buffered_from_ < buffered_to_ || WaitToRead();
}

bool ConnectionStream::is_writable() const { return Wait(POLLOUT, write_timeout_); }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (received_from_ < received_.size()) {
    const size_t taken = received_.copy(ptr, size, received_from_);
    received_from_ += taken;
    return static_cast<ssize_t>(taken);
  }
  if (buffered_from_ == buffered_to_) {
    if (!WaitToRead()) return -1;
    const ssize_t received = recv(socket_, buffer_.data(), buffer_.size(), 0);
    // Zero for a closed connection and -1 for an error are passed on, with the buffer still empty.
    if (received <= 0) return received;
    buffered_from_ = 0;
    buffered_to_ = static_cast<size_t>(received);
  }
  const size_t taken = std::min(size, buffered_to_ - buffered_from_);
  std::memcpy(ptr, buffer_.data() + buffered_from_, taken);
  buffered_from_ += taken;
  return static_cast<ssize_t>(taken);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (!is_writable()) return -1;
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE. Fewer bytes than asked
  // may go out.
  return send(socket_, ptr, size, MSG_NOSIGNAL);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  Describe(socket_, getpeername, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  Describe(socket_, getsockname, ip, port);
}

}  // namespace quandrel
