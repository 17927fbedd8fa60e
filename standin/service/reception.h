#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quandrel {

/// Reads the head of each new call, its request line and headers, on a thread of its own, so that a slow caller holds
/// no worker. A call whose head is complete goes on with what was read of it. A connection is closed when it closes,
/// when its head passes `service_limits::kMaxHeadBytes`, or when its head has not ended by its deadline.
class Reception {
 public:
  struct Arrival {
    int Socket = -1;
    std::string Received;                            ///< The head, and perhaps the start of the body.
    std::chrono::steady_clock::time_point Deadline;  ///< For the head and the body together.
  };
  /// Runs on the reception's thread, and must neither throw nor wait.
  using Forward = std::function<void(Arrival)>;

  Reception(std::chrono::milliseconds request_time, Forward forward);
  /// Closes the connections whose heads are still awaited.
  ~Reception();

  Reception(const Reception&) = delete;
  Reception& operator=(const Reception&) = delete;

  /// Takes over the socket of a new connection.
  void Admit(int socket);

 private:
  void Run(const std::stop_token& stop);
  /// Whether the connection is done with here: forwarded or closed.
  bool Receive(Arrival& arrival);
  void Wake() const;

  const std::chrono::milliseconds request_time_;
  const Forward forward_;
  const int wake_;  ///< An eventfd.
  std::mutex mutex_;
  std::vector<Arrival> admitted_;  ///< Not yet seen by the thread.
  std::jthread thread_;            // Last: it uses all of the above.
};

}  // namespace quandrel
