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
#include <utility>
#include <variant>

#include <fmt/core.h>
#include <httplib.h>

#include "domain/user/service_limits.h"
#include "service/refusal.h"
#include "utilities/text/number_text.h"
#include "utilities/text/strings.h"

namespace quandrel {

using Clock = std::chrono::steady_clock;

struct Reception::Waiting {
  enum class Step { Head, Body, Reply, Linger };

  int Socket = -1;
  Step At = Step::Head;
  std::string Received;  ///< The head until it is complete, then the body alone.
  HttpCall Call;         ///< Once the head is complete.
  size_t Length = 0;     ///< Of the body.
  std::shared_ptr<ByteBudget::Share> Held;
  Clock::time_point Deadline;  ///< For the head and body, or for lingering.
  Clock::time_point LastHeard = Clock::now();
  /// When the body or the reply last moved by `kProgressBytes`, and how much of it had moved then.
  Clock::time_point Moved = Clock::now();
  size_t MovedBytes = 0;
  std::string ReplyHead, ReplyBody;
  size_t Sent = 0;                                ///< Of the head and body of the reply.
  std::unique_ptr<ByteBudget::Share> ReplyShare;  ///< For a reply larger than `kSmallReply`.
  bool Pending = false;                           ///< The reply waits for its share.
  bool WantsRoom = false;                         ///< The body's share does not take what was read of it.
  bool Gone = false;                              ///< Closed to make room for another reply, or forwarded.
  bool ReadClosed = false;                        ///< The caller sends no more.

  short Events() const {
    if (At != Step::Reply) return POLLIN;
    return ReadClosed ? POLLOUT : POLLOUT | POLLIN;
  }

  /// When the connection is closed, or its body refused, if nothing comes or goes before.
  Clock::time_point Expiry(const Limits& limits) const {
    switch (At) {
      case Step::Head:
      case Step::Body:
        return std::min(Deadline, LastHeard + limits.IdleTime);
      case Step::Reply:
        return LastHeard + limits.IdleTime;
      case Step::Linger:
        break;
    }
    return Deadline;
  }

  /// Drops what was read of the call, and its share, and begins to write `answer`.
  void Answer(HttpAnswer answer);

  /// Notes that the body or the reply has `bytes` of it moved.
  void MovedTo(size_t bytes) {
    LastHeard = Clock::now();
    if (bytes - MovedBytes < kProgressBytes) return;
    Moved = LastHeard;
    MovedBytes = bytes;
  }
};

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

int MakeEventFd() {
  const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "Cannot make an eventfd");
  return descriptor;
}

/// Until the nearest expiry, rounded up; forever when nobody waits.
template <class Waiting, class Limits>
int PollTimeout(const std::vector<Waiting>& waiting, const Limits& limits) {
  if (waiting.empty()) return -1;
  Clock::time_point nearest = Clock::time_point::max();
  for (const Waiting& each : waiting) nearest = std::min(nearest, each.Expiry(limits));
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
}

HttpAnswer Invalid(const std::string& reason) { return Report(Refusal(errors::kInvalidRequest, reason)); }

HttpAnswer NoRoom(std::string_view what) {
  return Report(Refusal(errors::kNotEnoughMemory,
                        fmt::format("The service holds as many {} as it can at once: try again shortly", what)));
}

std::string_view PhraseOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 413:
      return "Payload Too Large";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

/// The status line and headers of a reply that carries `answer` and closes the connection.
std::string HeadOf(const HttpAnswer& answer) {
  const std::string_view type = answer.IsBinary ? "application/octet-stream" : "application/json; charset=utf-8";
  return fmt::format("HTTP/1.1 {} {}\r\n{}Content-Length: {}\r\nConnection: close\r\n\r\n", answer.Status,
                     PhraseOf(answer.Status), answer.Body.empty() ? "" : fmt::format("Content-Type: {}\r\n", type),
                     answer.Body.size());
}

/// The length of a body that `value` announces, or none when it is not decimal digits alone. A length too large for
/// any body is the largest.
std::optional<size_t> BodyLength(std::string_view value) {
  if (value.empty() || !std::ranges::all_of(value, IsDigit)) return std::nullopt;
  return ParseInteger<size_t>(value).value_or(std::numeric_limits<size_t>::max());
}

bool IsTokenCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) { return !text.empty() && std::ranges::all_of(text, IsTokenCharacter); }

std::string_view WithoutSpaces(std::string_view value) {
  constexpr std::string_view kSpaces = " \t";
  const size_t first = value.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return {};
  return value.substr(first, value.find_last_not_of(kSpaces) - first + 1);
}

struct Head {
  HttpCall Call;
  size_t Length = 0;
  bool ExpectsContinue = false;
};

/// The call of a request line such as "POST /path?query HTTP/1.1"; none when it is not one.
std::optional<HttpCall> CallOf(std::string_view line) {
  const size_t method_end = line.find(' ');
  const size_t target_end = line.find(' ', method_end + 1);
  if (method_end == std::string_view::npos || target_end == std::string_view::npos) return std::nullopt;
  const std::string_view method = line.substr(0, method_end);
  const std::string target(line.substr(method_end + 1, target_end - method_end - 1));
  const std::string_view version = line.substr(target_end + 1);
  if (!IsToken(method) || target.empty() || (version != "HTTP/1.1" && version != "HTTP/1.0")) return std::nullopt;
  const size_t query = target.find('?');
  HttpCall call{.Method = std::string(method), .Path = httplib::detail::decode_url(target.substr(0, query), false)};
  if (query != std::string::npos) httplib::detail::parse_query_text(target.substr(query + 1), call.Query);
  return call;
}

/// The call that `head`, which ends with a blank line, makes; or the refusal of a head that is not read one way alone.
std::variant<Head, HttpAnswer> Parse(std::string_view head) {
  for (size_t at = 0; at < head.size(); ++at) {
    if (head[at] == '\0') return Invalid("The head holds a NUL");
    if (head[at] == '\r' ? head.substr(at, 2) != kLineEnd : head[at] == '\n' && (at == 0 || head[at - 1] != '\r')) {
      return Invalid("A line of the head does not end with CR LF");
    }
  }
  const size_t line_end = head.find(kLineEnd) + kLineEnd.size();
  if (line_end > service_limits::kMaxRequestLineBytes) {
    return Invalid(fmt::format("The request line passes {} bytes", service_limits::kMaxRequestLineBytes));
  }
  std::optional<HttpCall> call = CallOf(head.substr(0, line_end - kLineEnd.size()));
  if (!call) return Invalid("The request line is not that of an HTTP/1.1 call");

  std::optional<size_t> length;
  bool chunked = false, expects_continue = false;
  for (size_t start = line_end, end = 0; (end = head.find(kLineEnd, start)) != start; start = end + kLineEnd.size()) {
    const std::string_view line = head.substr(start, end - start);
    const size_t colon = line.find(':');
    if (line.front() == ' ' || line.front() == '\t') return Invalid("A header line is folded");
    const std::string_view name = line.substr(0, colon);
    if (colon == std::string_view::npos || !IsToken(name)) {
      return Invalid("A header line has no name and colon, or white space before its colon");
    }
    const std::string_view value = WithoutSpaces(line.substr(colon + 1));
    if (EqualsIgnoreCase(name, "Content-Length")) {
      if (length) return Invalid("The head has two Content-Lengths");
      length = BodyLength(value);
      if (!length) return Invalid("The Content-Length is not a number of bytes");
    } else if (EqualsIgnoreCase(name, "Transfer-Encoding")) {
      chunked = true;
    } else if (EqualsIgnoreCase(name, "Expect")) {
      expects_continue = EqualsIgnoreCase(value, "100-continue");
    }
  }
  if (chunked && length) return Invalid("The head has both a Content-Length and a Transfer-Encoding");
  // With status 400, which the library's client shows the report of.
  if (chunked) return Invalid("A body must be sent whole, with its Content-Length");
  return Head{*std::move(call), length.value_or(0), expects_continue};
}

}  // namespace

void Reception::Waiting::Answer(HttpAnswer answer) {
  Received = {};
  Held.reset();
  At = Step::Reply;
  ReplyHead = HeadOf(answer);
  ReplyBody = std::move(answer.Body);
  LastHeard = Moved = Clock::now();
  MovedBytes = 0;
}

Reception::Reception(Limits limits, Forward forward, Decide decide)
    : limits_(limits),
      forward_(std::move(forward)),
      decide_(std::move(decide)),
      replies_(limits.ReplyBytes),
      wake_(MakeEventFd()),
      thread_([this](const std::stop_token& stop) { Run(stop); }) {}

Reception::~Reception() {
  Stop();
  close(wake_);
}

void Reception::StopForwarding() {
  const std::scoped_lock lock(forwarding_);
  forwards_ = false;
}

void Reception::Stop() {
  if (thread_.joinable()) {
    thread_.request_stop();
    Wake();
    thread_.join();
  }
  const std::scoped_lock lock(mutex_);
  stopped_ = true;
  for (Waiting& each : admitted_) {
    if (each.At != Waiting::Step::Reply || !Write(each)) Close(each.Socket);
  }
  admitted_.clear();
}

void Reception::Admit(int socket) {
  ++open_;
  Add({.Socket = socket, .Deadline = Clock::now() + limits_.RequestTime});
}

void Reception::Reply(int socket, HttpAnswer answer) {
  Waiting waiting{.Socket = socket, .At = Waiting::Step::Reply};
  if (answer.Body.size() > kSmallReply) waiting.ReplyShare = std::make_unique<ByteBudget::Share>(replies_);
  waiting.Pending = waiting.ReplyShare != nullptr;
  waiting.Answer(std::move(answer));
  Add(std::move(waiting));
}

void Reception::Place(std::vector<Waiting>& waiting) {
  const Clock::time_point now = Clock::now();
  // Gives up, by `drop`, those of `waiting` that `holds` picks and that have stalled, the one that moved least recently
  // first, until `fits`; whether it then does.
  const auto make_room = [&](const Waiting& needy, auto holds, auto fits, auto drop) {
    while (!fits()) {
      Waiting* slowest = nullptr;
      for (Waiting& each : waiting) {
        if (&each != &needy && holds(each) && now - each.Moved >= limits_.StallTime &&
            (slowest == nullptr || each.Moved < slowest->Moved)) {
          slowest = &each;
        }
      }
      if (slowest == nullptr) return false;
      drop(*slowest);
    }
    return true;
  };
  for (Waiting& body : waiting) {
    if (!std::exchange(body.WantsRoom, false)) continue;
    const bool fits = make_room(
        body, [](const Waiting& each) { return each.At == Waiting::Step::Body && each.Held && !each.WantsRoom; },
        [&] { return body.Held->Hold(body.Received.size()); },
        [](Waiting& each) {
          each.Answer(Report(Refusal(
              errors::kNotEnoughMemory,
              "The body came too slowly to keep its room among those that the service holds at once: try again")));
        });
    if (!fits) {
      body.Answer(NoRoom("bodies"));
    } else if (body.Received.size() == body.Length) {
      body.Gone = Finish(body);
    }
  }
  for (Waiting& reply : waiting) {
    if (!std::exchange(reply.Pending, false)) continue;
    const bool fits = make_room(
        reply, [](const Waiting& each) { return each.ReplyShare && !each.Pending; },
        // One larger than the whole room takes all of it, or it could never be written.
        [&] { return reply.ReplyShare->Hold(std::min(reply.ReplyBody.size(), limits_.ReplyBytes)); },
        [this](Waiting& each) {
          each.ReplyShare.reset();
          each.Gone = true;
          Close(each.Socket);
        });
    if (!fits) {
      reply.ReplyShare.reset();
      reply.Answer(NoRoom("replies"));
    }
  }
  std::erase_if(waiting, [](const Waiting& each) { return each.Gone; });
}

void Reception::Close(int socket) {
  close(socket);
  --open_;
}

void Reception::Add(Waiting waiting) {
  {
    const std::scoped_lock lock(mutex_);
    if (stopped_) {
      Close(waiting.Socket);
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
    Place(waiting);
    Evict(waiting);
    watched.assign(1, {.fd = wake_, .events = POLLIN});
    for (const Waiting& each : waiting) watched.push_back({.fd = each.Socket, .events = each.Events()});
    if (poll(watched.data(), watched.size(), PollTimeout(waiting, limits_)) < 0 && errno != EINTR) continue;

    std::uint64_t wakes = 0;
    [[maybe_unused]] const ssize_t read_wakes = read(wake_, &wakes, sizeof wakes);
    const Clock::time_point now = Clock::now();
    // `watched` holds the wake-up first, then `waiting` in order.
    size_t index = 0;
    std::erase_if(waiting, [&](Waiting& each) {
      if (const short events = watched[++index].revents; events != 0) return Serve(each, events);
      if (now < each.Expiry(limits_)) return false;
      Close(each.Socket);
      return true;
    });
  }
  // A reply is written as far as the socket takes it at once.
  for (Waiting& each : waiting) {
    if (each.At != Waiting::Step::Reply || !Write(each)) Close(each.Socket);
  }
}

void Reception::Evict(std::vector<Waiting>& waiting) {
  // Those in the workers' hands cannot be closed here; they come back soon.
  while (open_ > limits_.Connections && !waiting.empty()) {
    const auto stalest = std::ranges::min_element(waiting, {}, &Waiting::LastHeard);
    Close(stalest->Socket);
    waiting.erase(stalest);
  }
}

bool Reception::Serve(Waiting& waiting, short events) {
  switch (waiting.At) {
    case Waiting::Step::Head:
    case Waiting::Step::Body:
      return Receive(waiting);
    case Waiting::Step::Reply:
      if ((events & (POLLOUT | POLLERR | POLLHUP)) != 0 && Write(waiting)) return true;
      if ((events & POLLIN) == 0 || waiting.At != Waiting::Step::Reply) return false;
      break;
    case Waiting::Step::Linger:
      break;
  }
  // What comes now belongs to no call.
  std::array<char, 1 << 16> buffer;
  const ssize_t got = recv(waiting.Socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  if (waiting.At == Waiting::Step::Reply && got == 0) {
    waiting.ReadClosed = true;  // It may still read the reply.
    return false;
  }
  if (got > 0) return false;
  Close(waiting.Socket);
  return true;
}

bool Reception::Write(Waiting& waiting) {
  const size_t total = waiting.ReplyHead.size() + waiting.ReplyBody.size();
  while (waiting.Sent < total) {
    const bool in_head = waiting.Sent < waiting.ReplyHead.size();
    const std::string_view left =
        in_head ? std::string_view(waiting.ReplyHead).substr(waiting.Sent)
                : std::string_view(waiting.ReplyBody).substr(waiting.Sent - waiting.ReplyHead.size());
    const ssize_t sent = send(waiting.Socket, left.data(), left.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    if (sent <= 0) {
      Close(waiting.Socket);
      return true;
    }
    waiting.Sent += static_cast<size_t>(sent);
    waiting.MovedTo(waiting.Sent);
  }
  // Closed at once, the socket could reset the connection while the caller still sends, and the reply be lost.
  shutdown(waiting.Socket, SHUT_WR);
  waiting.ReplyHead = {};
  waiting.ReplyBody = {};
  waiting.ReplyShare.reset();
  waiting.At = Waiting::Step::Linger;
  waiting.Deadline = Clock::now() + kLinger;
  return false;
}

bool Reception::Receive(Waiting& waiting) {
  std::string& received = waiting.Received;
  if (waiting.At == Waiting::Step::Body) {
    // A few reads at a time, so that one fast body keeps no other connection waiting.
    constexpr size_t kRead = size_t{256} << 10;
    for (int reads = 0; reads < 16 && received.size() < waiting.Length; ++reads) {
      const size_t wanted = std::min(kRead, waiting.Length - received.size()), from = received.size();
      // Grown to the body's length at most, never beyond, in steps that keep the copies few.
      if (from + wanted > received.capacity()) {
        received.reserve(std::min(waiting.Length, std::max(from + wanted, 2 * received.capacity())));
      }
      received.resize(from + wanted);
      const ssize_t got = recv(waiting.Socket, received.data() + from, wanted, MSG_DONTWAIT);
      received.resize(from + static_cast<size_t>(std::max<ssize_t>(got, 0)));
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
      if (got <= 0) {
        Close(waiting.Socket);
        return true;
      }
      waiting.MovedTo(received.size());
      if (!waiting.Held->Hold(received.size())) {
        waiting.WantsRoom = true;
        return false;
      }
    }
    return received.size() == waiting.Length && Finish(waiting);
  }

  std::array<char, 1 << 16> buffer;
  // No more than the head may take until it is complete.
  const size_t wanted = std::min(buffer.size(), service_limits::kMaxHeadBytes + 1 - received.size());
  const ssize_t got = recv(waiting.Socket, buffer.data(), wanted, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  if (got <= 0) {
    Close(waiting.Socket);
    return true;
  }
  waiting.LastHeard = Clock::now();
  const size_t searched_from = received.size() - std::min(received.size(), kHeadEnd.size() - 1);
  received.append(buffer.data(), static_cast<size_t>(got));
  const size_t end = received.find(kHeadEnd, searched_from);
  if (end != std::string::npos && end + kHeadEnd.size() <= service_limits::kMaxHeadBytes) {
    return Start(waiting, end + kHeadEnd.size());
  }
  if (received.size() <= service_limits::kMaxHeadBytes) return false;
  waiting.Answer(Invalid(fmt::format("The request line and headers pass {} KiB", service_limits::kMaxHeadBytes >> 10)));
  return false;
}

bool Reception::Start(Waiting& waiting, size_t head_bytes) {
  std::string& received = waiting.Received;
  std::variant<Head, HttpAnswer> parsed = Parse(std::string_view(received).substr(0, head_bytes));
  std::optional<HttpAnswer> refusal;
  if (HttpAnswer* invalid = std::get_if<HttpAnswer>(&parsed)) {
    refusal = std::move(*invalid);
  } else {
    Head& head = std::get<Head>(parsed);
    Admission admission = decide_(head.Call, head.Length);
    refusal = std::move(admission.Refusal);
    if (!refusal && head.Length != 0 && !admission.Held) refusal = NoRoom("bodies");
    if (!refusal) {
      waiting.Call = std::move(head.Call);
      waiting.Length = head.Length;
      waiting.Held = std::move(admission.Held);
      if (head.Length != 0 && head.ExpectsContinue &&
          send(waiting.Socket, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) {
        Close(waiting.Socket);
        return true;
      }
    }
  }
  if (refusal) {
    waiting.Answer(*std::move(refusal));
    return false;
  }
  // What a caller sends beyond the body's length belongs to no call.
  received.erase(0, head_bytes);
  if (received.size() > waiting.Length) received.resize(waiting.Length);
  waiting.At = Waiting::Step::Body;
  waiting.Moved = Clock::now();
  if (waiting.Length == 0 || waiting.Held->Hold(received.size())) {
    return received.size() == waiting.Length && Finish(waiting);
  }
  waiting.WantsRoom = true;
  return false;
}

bool Reception::Finish(Waiting& waiting) {
  waiting.Call.Body = std::move(waiting.Received);
  const std::scoped_lock lock(forwarding_);
  if (forwards_) {
    forward_({.Socket = waiting.Socket, .Call = std::move(waiting.Call), .Held = std::move(waiting.Held)});
  } else {
    Close(waiting.Socket);
  }
  return true;
}

}  // namespace quandrel
