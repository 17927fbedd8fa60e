#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service/byte_budget.h"

namespace quandrel {

/// Reads each new call on a thread of its own, so that a slow caller holds no worker: its request line and headers, and
/// the body that they announce by its length if `hold_body` lets it. A call goes on once that much of it is read, with
/// what was read. A connection is closed when it closes, when its head passes `service_limits::kMaxHeadBytes`, when
/// it has not been read by its deadline, when nothing has come from it for the idle time, or when a new connection
/// would pass the number held at once and this one is the one heard from least recently.
///
/// A body must be announced by a Content-Length of decimal digits: a call whose length cannot be read, or whose body
/// is sent in chunks, is refused here with status 400 or 411 and its report, and its body is never read.
class Reception {
 public:
  struct Arrival {
    int Socket = -1;
    std::string Received;                            ///< The head, and the start of the body or all of it.
    std::chrono::steady_clock::time_point Deadline;  ///< For the head and the body together.
    /// What `hold_body` gave, charged with the body's bytes as they came; `Received` then holds the whole body. Null
    /// when the body is left unread, also when the budget had no room for what came of it.
    std::shared_ptr<ByteBudget::Share> Held;
  };
  /// Both run on the reception's thread, and must neither throw nor wait.
  using Forward = std::function<void(Arrival)>;
  /// Decides whether the reception also reads the body that `head` announces, of `length` bytes: a share of the
  /// budget of bodies, which the bytes of the body are charged to as they come, or null to leave the body unread.
  /// "Expect: 100-continue" is then answered here and taken out of the head.
  using HoldBody = std::function<std::shared_ptr<ByteBudget::Share>(std::string_view head, size_t length)>;

  struct Limits {
    std::chrono::milliseconds RequestTime;  ///< For a call's head and body, from its connection on.
    std::chrono::milliseconds IdleTime;     ///< From the connection or its last bytes on, until the call is whole.
    size_t Connections = 0;                 ///< Held at once, in the reception or not.
  };

  /// How long an answered connection is kept for its caller to take the answer and close.
  static constexpr std::chrono::seconds kLinger{5};

  Reception(Limits limits, Forward forward, HoldBody hold_body);
  /// Stops.
  ~Reception();

  Reception(const Reception&) = delete;
  Reception& operator=(const Reception&) = delete;

  /// Hands on no more calls, and closes the connections that are still being read. A socket given after is closed.
  void Stop();

  /// Takes over the socket of a new connection.
  void Admit(int socket);

  /// Takes back the socket of an answered call, whose caller may still be sending a body that was not read, and
  /// closes it once the caller has closed its end, or after `kLinger`: closed at once, the socket would reset the
  /// connection, and the caller could lose the answer.
  void Linger(int socket);

 private:
  struct Waiting;

  void Run(const std::stop_token& stop);
  /// Whether the connection is done with here: forwarded or closed.
  bool Receive(Waiting& waiting);
  /// Once the head is complete: sets where the call ends, after its body if that is to be awaited too. Gives the
  /// answer that refuses the call instead, if its body cannot be read.
  std::optional<std::string> AwaitBody(Waiting& waiting, size_t head_bytes);
  /// Whether the body's share of the budget takes what has come of it; the share is let go when it does not.
  static bool Charge(Waiting& waiting);
  /// Sends `answer` and lingers.
  static void Refuse(Waiting& waiting, std::string_view answer);
  /// Closes those heard from least recently while more connections are open than the limit allows.
  void Evict(std::vector<Waiting>& waiting);
  void Close(int socket);
  void Add(Waiting waiting);
  void Wake() const;

  const Limits limits_;
  const Forward forward_;
  const HoldBody hold_body_;
  const int wake_;  ///< An eventfd.
  std::mutex mutex_;
  std::vector<Waiting> admitted_;  ///< Not yet seen by the thread.
  bool stopped_ = false;
  std::atomic<size_t> open_ = 0;  ///< Connections admitted and not yet closed.
  std::jthread thread_;           // Last: it uses all of the above.
};

}  // namespace quandrel
