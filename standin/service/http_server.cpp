#include "service/http_server.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/core.h>
#include <httplib.h>

#include "service/byte_budget.h"
#include "service/reception.h"
#include "service/refusal.h"

namespace quandrel {
namespace {

constexpr char kLoopback[] = "127.0.0.1";

/// httplib's default, SO_REUSEPORT, would let a second service share the port with the first.
void ReuseAddressOnly(socket_t socket) {
  const int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

constexpr int kPayloadTooLarge = 413;

/// The threads that serve calls: each uses one database connection at most.
unsigned WorkerCount() { return CPPHTTPLIB_THREAD_POOL_COUNT; }

/// What the limit on open files leaves for connections beside the service's own files: 64 for its standard streams,
/// pipes, listening socket, eventfd, the database's shared memory and the files that a call opens, and 3 for each
/// worker, whose database connection holds two (the database and its write-ahead log) with one to spare.
size_t ConnectionsAllowed() {
  const rlim_t own_files = 64 + rlim_t{3} * WorkerCount();
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
    return HttpServerLimits::kMaxConnections;
  const rlim_t left = files.rlim_cur > 2 * own_files ? files.rlim_cur - own_files : files.rlim_cur / 2;
  return static_cast<size_t>(std::clamp<rlim_t>(left, 1, HttpServerLimits::kMaxConnections));
}

/// Runs each task at once, on the thread that gives it: httplib's accepting thread, which only hands a new connection
/// to the reception.
class InlineQueue final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override { task(); }
  void shutdown() override {}
};

/// Finishes the calls given to it before it goes.
class Workers final : public httplib::ThreadPool {
 public:
  Workers() : ThreadPool(WorkerCount()) {}
  ~Workers() override { Finish(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Finish() {
    if (!std::exchange(finished_, true)) shutdown();
  }

 private:
  bool finished_ = false;
};

}  // namespace

/// httplib accepts the connections; the reception reads each call and writes its reply.
class HttpServer::Listener : httplib::Server {
 public:
  Listener(int port, HttpServer::Handler handler, HttpServer::Screen screen, const HttpServerLimits& limits,
           HttpServer::Caller caller)
      : handler_(std::move(handler)),
        screen_(std::move(screen)),
        caller_(std::move(caller)),
        bodies_(limits.BodyBytes),
        caller_body_bytes_(limits.CallerBodyBytes),
        reception_(
            {.RequestTime = limits.RequestTime,
             .IdleTime = limits.IdleTime,
             .StallTime = limits.StallTime,
             .ReplyBytes = limits.ReplyBytes,
             .Connections = limits.Connections != 0 ? limits.Connections : ConnectionsAllowed()},
            [this](Reception::Arrival arrival) {
              workers_.enqueue([this, arrival = std::move(arrival)]() mutable { Serve(std::move(arrival)); });
            },
            [this](const HttpCall& head, size_t length) { return Decide(head, length); }) {
    new_task_queue = [] { return new InlineQueue; };
    set_socket_options(ReuseAddressOnly);
    set_tcp_nodelay(true);
    Bind(port);
    accepting_ = std::async(std::launch::async, [this] { listen_after_bind(); });
    // `stop` does nothing until the loop runs.
    while (!is_running() && accepting_.wait_for(std::chrono::microseconds(100)) == std::future_status::timeout) {
    }
  }

  // No call is handed on, then the calls under way end and their replies go to the reception, which then closes all;
  // only then do the handlers go.
  ~Listener() override {
    stop();
    accepting_.wait();
    reception_.StopForwarding();
    workers_.Finish();
    reception_.Stop();
  }

  int Port() const { return port_; }

 private:
  bool process_and_close_socket(socket_t socket) override {
    reception_.Admit(socket);
    return true;
  }

  /// The reception reads the body unless the call is refused anyway. The share is charged to the caller's own budget
  /// as well as to that of all bodies.
  Reception::Admission Decide(const HttpCall& head, size_t length) {
    if (screen_) {
      if (std::optional<HttpAnswer> refusal = screen_(head)) return {.Refusal = std::move(refusal)};
    }
    if (length == 0) return {};
    // No call but a POST takes a body.
    if (head.Method != "POST") return {.Refusal = HttpAnswer{.Status = kPayloadTooLarge}};
    if (length > kMaxBodyBytes) {
      return {.Refusal = Report(Refusal(errors::kInvalidRequest,
                                        fmt::format("The body is larger than {} MiB", kMaxBodyBytes >> 20)))};
    }
    return {.Held = std::make_shared<ByteBudget::Share>(bodies_, BudgetOf(caller_ ? caller_(head) : std::string()))};
  }

  // Only the reception's thread looks up and adds budgets; the shares given back on the workers' threads touch only
  // the counts of budgets that stay in place.
  ByteBudget& BudgetOf(const std::string& caller) {
    return callers_.try_emplace(caller, caller_body_bytes_).first->second;
  }

  // One call on each connection: a new one is cheap on loopback. The body's share is given back before the reply is
  // written.
  void Serve(Reception::Arrival arrival) {
    const int socket = arrival.Socket;
    HttpAnswer answer = handler_(arrival.Call);
    arrival = {};
    reception_.Reply(socket, std::move(answer));
  }

  void Bind(int port) {
    port_ = port == 0 ? bind_to_any_port(kLoopback) : port;
    if (port == 0 ? port_ < 0 : !bind_to_port(kLoopback, port)) {
      const int error = errno;
      throw std::system_error(error, std::generic_category(), "Cannot listen on port " + std::to_string(port));
    }
    // With httplib's backlog of five, a burst of connections stalls for a second.
    ::listen(svr_sock_, SOMAXCONN);
  }

  HttpServer::Handler handler_;
  HttpServer::Screen screen_;
  HttpServer::Caller caller_;
  ByteBudget bodies_;
  const size_t caller_body_bytes_;
  std::map<std::string, ByteBudget> callers_;  ///< The budget of each caller's bodies, by the caller's name.
  Workers workers_;
  Reception reception_;
  int port_ = 0;
  std::future<void> accepting_;
};

HttpServer::HttpServer(int port, Handler handler, Screen screen, HttpServerLimits limits, Caller caller)
    : listener_(std::make_unique<Listener>(port, std::move(handler), std::move(screen), limits, std::move(caller))) {}

HttpServer::~HttpServer() = default;

std::string HttpServer::Address() const {
  return std::string("http://") + kLoopback + ":" + std::to_string(listener_->Port());
}

}  // namespace quandrel
