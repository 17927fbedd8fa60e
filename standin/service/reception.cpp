#include "service/reception.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "domain/user/service_limits.h"

namespace quandrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kHeadEnd = "\r\n\r\n";

int MakeEventFd() {
  const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "Cannot make an eventfd");
  return descriptor;
}

/// Until the nearest deadline, rounded up; forever when nobody waits.
int PollTimeout(const std::vector<Reception::Arrival>& waiting) {
  if (waiting.empty()) return -1;
  const auto nearest = std::ranges::min(waiting, {}, &Reception::Arrival::Deadline).Deadline;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
}

}  // namespace

Reception::Reception(std::chrono::milliseconds request_time, Forward forward)
    : request_time_(request_time),
      forward_(std::move(forward)),
      wake_(MakeEventFd()),
      thread_([this](const std::stop_token& stop) { Run(stop); }) {}

Reception::~Reception() {
  thread_.request_stop();
  Wake();
  thread_.join();
  for (const Arrival& arrival : admitted_) close(arrival.Socket);
  close(wake_);
}

void Reception::Admit(int socket) {
  {
    const std::scoped_lock lock(mutex_);
    admitted_.push_back({.Socket = socket, .Deadline = Clock::now() + request_time_});
  }
  Wake();
}

void Reception::Wake() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void Reception::Run(const std::stop_token& stop) {
  std::vector<Arrival> waiting;
  std::vector<pollfd> watched;
  while (!stop.stop_requested()) {
    {
      const std::scoped_lock lock(mutex_);
      std::ranges::move(admitted_, std::back_inserter(waiting));
      admitted_.clear();
    }
    watched.assign(1, {.fd = wake_, .events = POLLIN});
    for (const Arrival& arrival : waiting) watched.push_back({.fd = arrival.Socket, .events = POLLIN});
    if (poll(watched.data(), watched.size(), PollTimeout(waiting)) < 0 && errno != EINTR) continue;

    std::uint64_t wakes = 0;
    [[maybe_unused]] const ssize_t read_wakes = read(wake_, &wakes, sizeof wakes);
    const Clock::time_point now = Clock::now();
    // `watched` holds the wake-up first, then `waiting` in order.
    size_t index = 0;
    std::erase_if(waiting, [&](Arrival& arrival) {
      const short events = watched[++index].revents;
      if (events != 0) return Receive(arrival);
      if (now < arrival.Deadline) return false;
      close(arrival.Socket);
      return true;
    });
  }
  for (const Arrival& arrival : waiting) close(arrival.Socket);
}

bool Reception::Receive(Arrival& arrival) {
  std::array<char, 4096> buffer;
  const ssize_t received = recv(arrival.Socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
  if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  if (received > 0) {
    const size_t searched_from = arrival.Received.size() - std::min(arrival.Received.size(), kHeadEnd.size() - 1);
    arrival.Received.append(buffer.data(), static_cast<size_t>(received));
    const size_t end = arrival.Received.find(kHeadEnd, searched_from);
    if (end != std::string::npos && end + kHeadEnd.size() <= service_limits::kMaxHeadBytes) {
      forward_(std::move(arrival));
      return true;
    }
    if (arrival.Received.size() < service_limits::kMaxHeadBytes) return false;
  }
  close(arrival.Socket);
  return true;
}

}  // namespace quandrel
