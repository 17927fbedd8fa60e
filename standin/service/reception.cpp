#include "service/reception.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include "domain/user/service_limits.h"
#include "utilities/text/number_text.h"
#include "utilities/text/strings.h"

namespace quandrel {

struct Reception::Waiting {
  Arrival Call;
  size_t End = 0;        ///< Of the head, or of the body once it is awaited; 0 until the head is complete.
  bool Lingers = false;  ///< What comes is dropped.
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

/// The header line of `name`, whatever its letter case, with its line end, in a head that ends with a blank line.
std::string_view HeaderLine(std::string_view head, std::string_view name) {
  for (size_t start = head.find(kLineEnd) + kLineEnd.size(); start < head.size();) {
    const size_t end = head.find(kLineEnd, start) + kLineEnd.size();
    const std::string_view line = head.substr(start, end - start);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && EqualsIgnoreCase(Trim(line.substr(0, colon)), name)) return line;
    start = end;
  }
  return {};
}

std::string_view ValueOf(std::string_view line) { return Trim(line.substr(line.find(':') + 1)); }

int MakeEventFd() {
  const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "Cannot make an eventfd");
  return descriptor;
}

/// Until the nearest deadline, rounded up; forever when nobody waits.
template <class Waiting>
int PollTimeout(const std::vector<Waiting>& waiting) {
  if (waiting.empty()) return -1;
  Clock::time_point nearest = Clock::time_point::max();
  for (const Waiting& each : waiting) nearest = std::min(nearest, each.Call.Deadline);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
}

}  // namespace

Reception::Reception(std::chrono::milliseconds request_time, Forward forward, HoldBody hold_body)
    : request_time_(request_time),
      forward_(std::move(forward)),
      hold_body_(std::move(hold_body)),
      wake_(MakeEventFd()),
      thread_([this](const std::stop_token& stop) { Run(stop); }) {}

Reception::~Reception() {
  Stop();
  close(wake_);
}

void Reception::Stop() {
  if (thread_.joinable()) {
    thread_.request_stop();
    Wake();
    thread_.join();
  }
  const std::scoped_lock lock(mutex_);
  stopped_ = true;
  for (const Waiting& each : admitted_) close(each.Call.Socket);
  admitted_.clear();
}

void Reception::Admit(int socket) { Add({.Call = {.Socket = socket, .Deadline = Clock::now() + request_time_}}); }

void Reception::Linger(int socket, std::chrono::steady_clock::time_point deadline) {
  shutdown(socket, SHUT_WR);
  Add({.Call = {.Socket = socket, .Deadline = deadline}, .Lingers = true});
}

void Reception::Add(Waiting waiting) {
  {
    const std::scoped_lock lock(mutex_);
    if (stopped_) {
      close(waiting.Call.Socket);
      return;
    }
    admitted_.push_back(std::move(waiting));
  }
  Wake();
}

void Reception::Wake() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void Reception::Run(const std::stop_token& stop) {
  std::vector<Waiting> waiting;
  std::vector<pollfd> watched;
  while (!stop.stop_requested()) {
    {
      const std::scoped_lock lock(mutex_);
      std::ranges::move(admitted_, std::back_inserter(waiting));
      admitted_.clear();
    }
    watched.assign(1, {.fd = wake_, .events = POLLIN});
    for (const Waiting& each : waiting) watched.push_back({.fd = each.Call.Socket, .events = POLLIN});
    if (poll(watched.data(), watched.size(), PollTimeout(waiting)) < 0 && errno != EINTR) continue;

    std::uint64_t wakes = 0;
    [[maybe_unused]] const ssize_t read_wakes = read(wake_, &wakes, sizeof wakes);
    const Clock::time_point now = Clock::now();
    // `watched` holds the wake-up first, then `waiting` in order.
    size_t index = 0;
    std::erase_if(waiting, [&](Waiting& each) {
      if (watched[++index].revents != 0) return Receive(each);
      if (now < each.Call.Deadline) return false;
      close(each.Call.Socket);
      return true;
    });
  }
  for (const Waiting& each : waiting) close(each.Call.Socket);
}

bool Reception::Receive(Waiting& waiting) {
  std::string& received = waiting.Call.Received;
  std::array<char, 1 << 16> buffer;
  // No more than the head may take until it is complete.
  const size_t wanted =
      waiting.End != 0 ? buffer.size() : std::min(buffer.size(), service_limits::kMaxHeadBytes + 1 - received.size());
  const ssize_t got = recv(waiting.Call.Socket, buffer.data(), wanted, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  if (got <= 0) {
    close(waiting.Call.Socket);
    return true;
  }
  if (waiting.Lingers) return false;
  const size_t searched_from = received.size() - std::min(received.size(), kHeadEnd.size() - 1);
  received.append(buffer.data(), static_cast<size_t>(got));
  if (waiting.End == 0) {
    const size_t end = received.find(kHeadEnd, searched_from);
    if (end == std::string::npos || end + kHeadEnd.size() > service_limits::kMaxHeadBytes) {
      if (received.size() <= service_limits::kMaxHeadBytes) return false;
      close(waiting.Call.Socket);
      return true;
    }
    AwaitBody(waiting, end + kHeadEnd.size());
  }
  if (received.size() < waiting.End) return false;
  forward_(std::move(waiting.Call));
  return true;
}

void Reception::AwaitBody(Waiting& waiting, size_t head_bytes) {
  Arrival& call = waiting.Call;
  waiting.End = head_bytes;
  const std::string_view head(call.Received.data(), head_bytes);
  const std::optional<size_t> length = ParseInteger<size_t>(ValueOf(HeaderLine(head, "Content-Length")));
  if (!length || *length == 0 || !HeaderLine(head, "Transfer-Encoding").empty()) return;
  call.Held = hold_body_(head, *length);
  if (!call.Held) return;

  if (const std::string_view expect = HeaderLine(head, "Expect"); !expect.empty()) {
    if (send(call.Socket, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) {
      call.Held.reset();
      return;
    }
    waiting.End -= expect.size();
    call.Received.erase(static_cast<size_t>(expect.data() - call.Received.data()), expect.size());
  }
  waiting.End += *length;
  call.Received.reserve(waiting.End);
}

}  // namespace quandrel
