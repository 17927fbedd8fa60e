#include "service/reception.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/core.h>

#include "domain/user/service_limits.h"
#include "service/refusal.h"
#include "utilities/text/number_text.h"
#include "utilities/text/strings.h"

namespace quandrel {

struct Reception::Waiting {
  Arrival Call;
  std::chrono::steady_clock::time_point LastHeard = std::chrono::steady_clock::now();
  size_t End = 0;        ///< Of the head, or of the body once it is awaited; 0 until the head is complete.
  size_t BodyFrom = 0;   ///< Where the body starts in `Call.Received`, once it is awaited.
  bool Lingers = false;  ///< What comes is dropped.

  /// When the connection is closed, if nothing comes before.
  std::chrono::steady_clock::time_point Expiry(std::chrono::milliseconds idle_time) const {
    return Lingers ? Call.Deadline : std::min(Call.Deadline, LastHeard + idle_time);
  }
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

/// Until the nearest expiry, rounded up; forever when nobody waits.
template <class Waiting>
int PollTimeout(const std::vector<Waiting>& waiting, std::chrono::milliseconds idle_time) {
  if (waiting.empty()) return -1;
  Clock::time_point nearest = Clock::time_point::max();
  for (const Waiting& each : waiting) nearest = std::min(nearest, each.Expiry(idle_time));
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
}

/// A whole answer that refuses a call with `status` and a report of `reason`, and closes the connection.
std::string RefusalOf(int status, std::string_view phrase, const std::string& reason) {
  const std::string report = Report(Refusal(errors::kInvalidRequest, reason)).Body;
  return fmt::format(
      "HTTP/1.1 {} {}\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: {}\r\nConnection: "
      "close\r\n\r\n{}",
      status, phrase, report.size(), report);
}

/// The length of a body that `value` announces, or none when it is not decimal digits alone. A length too large for
/// any body is the largest.
std::optional<size_t> BodyLength(std::string_view value) {
  if (value.empty() || !std::ranges::all_of(value, IsDigit)) return std::nullopt;
  return ParseInteger<size_t>(value).value_or(std::numeric_limits<size_t>::max());
}

}  // namespace

Reception::Reception(Limits limits, Forward forward, HoldBody hold_body)
    : limits_(limits),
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
  for (const Waiting& each : admitted_) Close(each.Call.Socket);
  admitted_.clear();
}

void Reception::Admit(int socket) {
  ++open_;
  Add({.Call = {.Socket = socket, .Deadline = Clock::now() + limits_.RequestTime}});
}

void Reception::Linger(int socket) {
  shutdown(socket, SHUT_WR);
  Add({.Call = {.Socket = socket, .Deadline = Clock::now() + kLinger}, .Lingers = true});
}

void Reception::Close(int socket) {
  close(socket);
  --open_;
}

void Reception::Add(Waiting waiting) {
  {
    const std::scoped_lock lock(mutex_);
    if (stopped_) {
      Close(waiting.Call.Socket);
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
    Evict(waiting);
    watched.assign(1, {.fd = wake_, .events = POLLIN});
    for (const Waiting& each : waiting) watched.push_back({.fd = each.Call.Socket, .events = POLLIN});
    if (poll(watched.data(), watched.size(), PollTimeout(waiting, limits_.IdleTime)) < 0 && errno != EINTR) continue;

    std::uint64_t wakes = 0;
    [[maybe_unused]] const ssize_t read_wakes = read(wake_, &wakes, sizeof wakes);
    const Clock::time_point now = Clock::now();
    // `watched` holds the wake-up first, then `waiting` in order.
    size_t index = 0;
    std::erase_if(waiting, [&](Waiting& each) {
      if (watched[++index].revents != 0) return Receive(each);
      if (now < each.Expiry(limits_.IdleTime)) return false;
      Close(each.Call.Socket);
      return true;
    });
  }
  for (const Waiting& each : waiting) Close(each.Call.Socket);
}

void Reception::Evict(std::vector<Waiting>& waiting) {
  // Those in the workers' hands cannot be closed here; they come back soon.
  while (open_ > limits_.Connections && !waiting.empty()) {
    const auto stalest = std::ranges::min_element(waiting, {}, &Waiting::LastHeard);
    Close(stalest->Call.Socket);
    waiting.erase(stalest);
  }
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
    Close(waiting.Call.Socket);
    return true;
  }
  waiting.LastHeard = Clock::now();
  if (waiting.Lingers) return false;
  const size_t searched_from = received.size() - std::min(received.size(), kHeadEnd.size() - 1);
  // Grown to the body's length at most, never beyond, in steps that keep the copies few.
  if (received.size() + got > received.capacity() && waiting.End != 0) {
    received.reserve(std::min(waiting.End, std::max(received.size() + got, 2 * received.capacity())));
  }
  received.append(buffer.data(), static_cast<size_t>(got));
  if (waiting.End == 0) {
    const size_t end = received.find(kHeadEnd, searched_from);
    if (end == std::string::npos || end + kHeadEnd.size() > service_limits::kMaxHeadBytes) {
      if (received.size() <= service_limits::kMaxHeadBytes) return false;
      Close(waiting.Call.Socket);
      return true;
    }
    if (const std::optional<std::string> refusal = AwaitBody(waiting, end + kHeadEnd.size())) {
      Refuse(waiting, *refusal);
      return false;
    }
  }
  // A body for which the budget has no room goes on unread, to be refused.
  if (Charge(waiting) && received.size() < waiting.End) return false;
  forward_(std::move(waiting.Call));
  return true;
}

bool Reception::Charge(Waiting& waiting) {
  Arrival& call = waiting.Call;
  if (!call.Held) return true;
  // What a caller sends beyond the body's length belongs to no call.
  if (call.Held->Hold(std::min(call.Received.size(), waiting.End) - waiting.BodyFrom)) return true;
  call.Held.reset();
  return false;
}

void Reception::Refuse(Waiting& waiting, std::string_view answer) {
  // Small enough for any socket's buffer, which nothing else has been written to.
  [[maybe_unused]] const ssize_t sent =
      send(waiting.Call.Socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  shutdown(waiting.Call.Socket, SHUT_WR);
  waiting.Call.Received = {};
  waiting.Call.Deadline = Clock::now() + kLinger;
  waiting.Lingers = true;
}

std::optional<std::string> Reception::AwaitBody(Waiting& waiting, size_t head_bytes) {
  Arrival& call = waiting.Call;
  waiting.End = head_bytes;
  const std::string_view head(call.Received.data(), head_bytes);
  if (!HeaderLine(head, "Transfer-Encoding").empty()) {
    return RefusalOf(411, "Length Required", "A body must be sent whole, with its Content-Length");
  }
  const std::string_view length_line = HeaderLine(head, "Content-Length");
  if (length_line.empty()) return std::nullopt;
  const std::optional<size_t> length = BodyLength(ValueOf(length_line));
  if (!length) return RefusalOf(400, "Bad Request", "The Content-Length is not a number of bytes");
  if (*length == 0) return std::nullopt;
  call.Held = hold_body_(head, *length);
  if (!call.Held) return std::nullopt;

  if (const std::string_view expect = HeaderLine(head, "Expect"); !expect.empty()) {
    if (send(call.Socket, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) {
      call.Held.reset();
      return std::nullopt;
    }
    waiting.End -= expect.size();
    call.Received.erase(static_cast<size_t>(expect.data() - call.Received.data()), expect.size());
  }
  waiting.BodyFrom = waiting.End;
  waiting.End += *length;
  return std::nullopt;
}

}  // namespace quandrel
