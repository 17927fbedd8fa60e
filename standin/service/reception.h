#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quandrel {

/// Reads each new call on a thread of its own, so that a slow caller holds no worker: its request line and headers, and
/// the body that they announce by its length if `hold_body` lets it. A call goes on once that much of it is read, with
/// what was read. A connection is closed when it closes, when its head passes `service_limits::kMaxHeadBytes`, or when
/// it has not been read by its deadline.
class Reception {
 public:
  struct Arrival {
    int Socket = -1;
    std::string Received;                            ///< The head, and the start of the body or all of it.
    std::chrono::steady_clock::time_point Deadline;  ///< For the head and the body together.
    std::shared_ptr<void> Held;                      ///< What `hold_body` gave; `Received` then holds the whole body.
  };
  /// Both run on the reception's thread, and must neither throw nor wait.
  using Forward = std::function<void(Arrival)>;
  /// Decides whether the reception also reads the body that `head` announces, of `length` bytes, and holds what that
  /// body needs: null to leave the body to whoever serves the call. "Expect: 100-continue" is then answered here and
  /// taken out of the head.
  using HoldBody = std::function<std::shared_ptr<void>(std::string_view head, size_t length)>;

  Reception(std::chrono::milliseconds request_time, Forward forward, HoldBody hold_body);
  /// Stops.
  ~Reception();

  Reception(const Reception&) = delete;
  Reception& operator=(const Reception&) = delete;

  /// Hands on no more calls, and closes the connections that are still being read. A socket given after is closed.
  void Stop();

  /// Takes over the socket of a new connection.
  void Admit(int socket);

  /// Takes back the socket of an answered call, whose caller may still be sending a body that was not read, and
  /// closes it once the caller has closed its end, or at `deadline`: closed at once, the socket would reset the
  /// connection, and the caller could lose the answer.
  void Linger(int socket, std::chrono::steady_clock::time_point deadline);

 private:
  struct Waiting;

  void Run(const std::stop_token& stop);
  /// Whether the connection is done with here: forwarded or closed.
  bool Receive(Waiting& waiting);
  /// Once the head is complete: sets where the call ends, after its body if that is to be awaited too.
  void AwaitBody(Waiting& waiting, size_t head_bytes);
  void Add(Waiting waiting);
  void Wake() const;

  const std::chrono::milliseconds request_time_;
  const Forward forward_;
  const HoldBody hold_body_;
  const int wake_;  ///< An eventfd.
  std::mutex mutex_;
  std::vector<Waiting> admitted_;  ///< Not yet seen by the thread.
  bool stopped_ = false;
  std::jthread thread_;  // Last: it uses all of the above.
};

}  // namespace quandrel
