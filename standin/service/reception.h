#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/byte_budget.h"
#include "service/http_server.h"

namespace quandrel {

/// Holds every connection on a thread of its own, so that a slow caller holds no worker: it reads each call's request
/// line and headers, and the body that they announce by its length, and it writes each call's reply as fast as the
/// caller takes it. Only a call that is read whole goes on, as a parsed call with the exact bytes of its body; the
/// workers read nothing and write nothing themselves.
///
/// A connection is closed when it closes, when it has not been read by its deadline, when nothing has come from it for
/// the idle time, when its reply has been written and its caller has closed or lingered for `kLinger`, or when a new
/// connection would pass the number held at once and this one is the one heard from least recently.
///
/// A head that two readers could read differently is refused with status 400 and its report, unread beyond it: a line
/// that ends in a bare LF or holds a bare CR or a NUL, a folded line, white space before a header's colon, two
/// Content-Lengths, or a Transfer-Encoding beside one. A body must be announced by a Content-Length of decimal digits;
/// one sent in chunks, or under any Transfer-Encoding, is refused with status 400 too.
class Reception {
 public:
  struct Arrival {
    int Socket = -1;
    HttpCall Call;  ///< With the whole body, exactly as long as its head announced.
    /// What `decide` gave, charged with the body's bytes; null for a call without a body.
    std::shared_ptr<ByteBudget::Share> Held;
  };
  /// Runs on the reception's thread, and must neither throw nor wait.
  using Forward = std::function<void(Arrival)>;

  /// What to do with a call whose head is read: refuse it, its body unread, or read the body of the length that the
  /// head announces, charging its bytes to `Held` as they come.
  struct Admission {
    std::optional<HttpAnswer> Refusal;
    std::shared_ptr<ByteBudget::Share> Held;  ///< Needed for a body that is to be read.
  };
  /// Runs on the reception's thread, and must neither throw nor wait. "Expect: 100-continue" is answered once the body
  /// is to be read.
  using Decide = std::function<Admission(const HttpCall& head, size_t length)>;

  struct Limits {
    std::chrono::milliseconds RequestTime;  ///< For a call's head and body, from its connection on.
    std::chrono::milliseconds IdleTime;     ///< From the connection or its last bytes on, until the call is whole.
    /// For a body or a reply to move by `kProgressBytes` or to its end. One that has not moved so within it has
    /// stalled, and gives its room to another that needs it: a stalled body is refused with QD11, a stalled reply
    /// dropped, the one that moved least recently first.
    std::chrono::milliseconds StallTime;
    /// For all replies larger than `kSmallReply` that are being written at once; one larger than it all takes it all. A
    /// reply that does not fit, even once the stalled ones have been dropped, is replaced by a refusal with QD11.
    size_t ReplyBytes = 0;
    size_t Connections = 0;  ///< Held at once, in the reception or not.
  };

  /// How long an answered connection is kept for its caller to take the answer and close.
  static constexpr std::chrono::seconds kLinger{5};
  static constexpr size_t kProgressBytes = size_t{1} << 20;
  /// A reply this small is always written, outside the budget of replies.
  static constexpr size_t kSmallReply = size_t{64} << 10;

  Reception(Limits limits, Forward forward, Decide decide);
  /// Stops.
  ~Reception();

  Reception(const Reception&) = delete;
  Reception& operator=(const Reception&) = delete;

  /// Hands on no more calls: once it returns, `forward` is not called again.
  void StopForwarding();
  /// Closes every connection, after one last try to write what is left of each reply. A socket given after is closed.
  void Stop();

  /// Takes over the socket of a new connection.
  void Admit(int socket);

  /// Takes back the socket of a forwarded call, to write `answer` to it. Runs on any thread.
  void Reply(int socket, HttpAnswer answer);

 private:
  struct Waiting;

  void Run(const std::stop_token& stop);
  /// Gives each body whose share did not take what was read of it, and each new reply, its room in its budget,
  /// taking that of the stalled bodies or replies.
  void Place(std::vector<Waiting>& waiting);
  /// Whether the connection is done with here: forwarded or closed.
  bool Serve(Waiting& waiting, short events);
  bool Receive(Waiting& waiting);
  /// Once the head is complete: refuses the call, or awaits its body, or forwards it.
  bool Start(Waiting& waiting, size_t head_bytes);
  /// Whether the connection is done with: forwarded.
  bool Finish(Waiting& waiting);
  /// Whether the connection was closed.
  bool Write(Waiting& waiting);
  /// Closes those heard from least recently while more connections are open than the limit allows.
  void Evict(std::vector<Waiting>& waiting);
  void Close(int socket);
  void Add(Waiting waiting);
  void Wake() const;

  const Limits limits_;
  const Forward forward_;
  const Decide decide_;
  ByteBudget replies_;
  const int wake_;  ///< An eventfd.
  std::mutex mutex_;
  std::vector<Waiting> admitted_;  ///< Not yet seen by the thread.
  bool stopped_ = false;
  std::mutex forwarding_;  ///< Held while a call is forwarded.
  bool forwards_ = true;
  std::atomic<size_t> open_ = 0;  ///< Connections admitted and not yet closed.
  std::jthread thread_;           // Last: it uses all of the above.
};

}  // namespace quandrel
