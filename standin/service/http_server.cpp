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
#include "service/connection_stream.h"
#include "service/reception.h"
#include "service/refusal.h"

namespace quandrel {
namespace {

constexpr char kLoopback[] = "127.0.0.1";

// The client refuses, unsent, a request whose line passes the shared limit, so httplib must read every other one.
static_assert(CPPHTTPLIB_REQUEST_URI_MAX_LENGTH == service_limits::kMaxRequestLineBytes);

/// httplib's default, SO_REUSEPORT, would let a second service share the port with the first.
void ReuseAddressOnly(socket_t socket) {
  const int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// The reception refuses a body in chunks, so a body has its length.
uint64_t DeclaredLength(const httplib::Request& request) {
  return request.get_header_value<uint64_t>("Content-Length");
}

constexpr int kOk = 200;
constexpr int kPayloadTooLarge = 413;
constexpr int kServiceUnavailable = 503;

/// The status that the body calls for, 0 for none: `kOk` when it is in `body`. `read_whole` tells whether the reception
/// read the body whole, which it does for every body that is to be read and that fits into the budget.
int ReadBody(const httplib::Request& request, const httplib::ContentReader& read, bool read_whole, std::string& body) {
  const uint64_t declared = DeclaredLength(request);
  if (declared == 0) return kOk;
  if (declared > HttpServer::kMaxBodyBytes) return kPayloadTooLarge;
  if (!read_whole) return kServiceUnavailable;
  body.reserve(declared);
  const bool whole = read([&](const char* data, size_t size) {
    body.append(data, size);
    return true;
  });
  return whole ? kOk : 0;  // None for a caller that is gone.
}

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

/// The call of a request line, as httplib reads it; an empty one when it cannot be read.
HttpCall CallOf(std::string_view head) {
  const std::string_view line = head.substr(0, head.find("\r\n"));
  const size_t method_end = line.find(' '), target_end = line.rfind(' ');
  if (method_end == std::string_view::npos || target_end <= method_end) return {};
  const std::string target(line.substr(method_end + 1, target_end - method_end - 1));
  const size_t query = target.find('?');
  HttpCall call{.Method = std::string(line.substr(0, method_end)),
                .Path = httplib::detail::decode_url(target.substr(0, query), false)};
  if (query != std::string::npos) httplib::detail::parse_query_text(target.substr(query + 1), call.Query);
  return call;
}

// Whether the reception read the body of the call that this thread serves whole. The handlers of a call run on the
// thread that serves it.
thread_local bool served_body = false;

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

void Fill(httplib::Response& response, HttpAnswer answer) {
  response.status = answer.Status;
  response.body = std::move(answer.Body);
  // httplib compresses a bare "application/json", which on loopback only costs time.
  response.set_header("Content-Type", answer.IsBinary ? "application/octet-stream" : "application/json; charset=utf-8");
}

}  // namespace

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
             .Connections = limits.Connections != 0 ? limits.Connections : ConnectionsAllowed()},
            [this](Reception::Arrival arrival) {
              workers_.enqueue([this, arrival = std::move(arrival)]() mutable { Serve(std::move(arrival)); });
            },
            [this](std::string_view head, size_t length) { return HoldBody(head, length); }) {
    new_task_queue = [] { return new InlineQueue; };
    Configure();
    Bind(port);
    accepting_ = std::async(std::launch::async, [this] { listen_after_bind(); });
    // `stop` does nothing until the loop runs.
    while (!is_running() && accepting_.wait_for(std::chrono::microseconds(100)) == std::future_status::timeout) {
    }
  }

  // The reception hands on no more calls, then the calls under way end, and only then do the handlers go.
  ~Listener() override {
    stop();
    accepting_.wait();
    reception_.Stop();
    workers_.Finish();
  }

  int Port() const { return port_; }

 private:
  bool process_and_close_socket(socket_t socket) override {
    reception_.Admit(socket);
    return true;
  }

  /// The reception reads the body too, unless the call is to be refused anyway, or the body does not fit. The share is
  /// charged to the caller's own budget as well as to that of all bodies.
  std::shared_ptr<ByteBudget::Share> HoldBody(std::string_view head, size_t length) {
    const HttpCall call = CallOf(head);
    // No call but a POST takes a body, whose refusal is given unread.
    if (call.Method != "POST" || length > kMaxBodyBytes || Screened(call)) return nullptr;
    return std::make_shared<ByteBudget::Share>(bodies_, BudgetOf(caller_ ? caller_(call) : std::string()));
  }

  // Only the reception's thread looks up and adds budgets; the shares given back on the workers' threads touch only
  // the counts of budgets that stay in place.
  ByteBudget& BudgetOf(const std::string& caller) {
    return callers_.try_emplace(caller, caller_body_bytes_).first->second;
  }

  // One call on each connection: an idle connection would hold a worker and delay the shutdown, and a new one is
  // cheap on loopback.
  void Serve(Reception::Arrival arrival) {
    ConnectionStream stream(arrival.Socket, std::move(arrival.Received), arrival.Deadline,
                            std::chrono::seconds(write_timeout_sec_));
    served_body = arrival.Held != nullptr;
    bool closed = false;
    process_request(stream, true, closed, {});
    served_body = false;
    reception_.Linger(arrival.Socket);
  }

  void Configure() {
    set_socket_options(ReuseAddressOnly);
    set_tcp_nodelay(true);
    set_payload_max_length(kMaxBodyBytes);
    // The library shows the report of a refusal whose status is 400 alone, so a body refused for its size gets one.
    set_error_handler(HandlerWithResponse([](const httplib::Request& request, httplib::Response& response) {
      if (request.method != "POST" || !response.body.empty()) return HandlerResponse::Unhandled;
      if (response.status == kPayloadTooLarge) {
        Fill(response, Report(Refusal(errors::kInvalidRequest,
                                      fmt::format("The body is larger than {} MiB", kMaxBodyBytes >> 20))));
      } else if (response.status == kServiceUnavailable) {
        Fill(response, Report(Refusal(errors::kNotEnoughMemory,
                                      "The service holds as many bodies as it can at once: try again shortly")));
      } else {
        return HandlerResponse::Unhandled;
      }
      return HandlerResponse::Handled;
    }));
    // So a caller whose call is refused does not send its body at all.
    set_expect_100_continue_handler([this](const auto& request, auto& response) {
      std::optional<HttpAnswer> refusal = Screened(request);
      if (!refusal) return kContinue;
      Fill(response, *std::move(refusal));
      return response.status;
    });
    // For any method but POST, httplib reads the body before it looks for a handler; and no GET of ours takes one.
    set_pre_routing_handler([this](const auto& request, auto& response) {
      if (request.method == "POST") return HandlerResponse::Unhandled;
      std::optional<HttpAnswer> refusal = Screened(request);
      if (refusal) {
        Fill(response, *std::move(refusal));
      } else if (DeclaredLength(request) != 0) {
        response.status = kPayloadTooLarge;
      } else {
        return HandlerResponse::Unhandled;
      }
      return HandlerResponse::Handled;
    });
    Get(".*", [this](const auto& request, auto& response) { Answer(request, "", response); });
    Post(".*", [this](const auto& request, auto& response, const httplib::ContentReader& read) {
      // The body is left unread: the caller still gets the refusal, and the connection is closed after it.
      if (std::optional<HttpAnswer> refusal = Screened(request)) return Fill(response, *std::move(refusal));
      std::string body;
      const int status = ReadBody(request, read, served_body, body);
      if (status == kOk) return Answer(request, std::move(body), response);
      if (status != 0) response.status = status;
    });
  }

  std::optional<HttpAnswer> Screened(const httplib::Request& request) const {
    return Screened(HttpCall{request.method, request.path, request.params, {}});
  }

  std::optional<HttpAnswer> Screened(const HttpCall& head) const {
    if (!screen_) return std::nullopt;
    return screen_(head);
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

  void Answer(const httplib::Request& request, std::string body, httplib::Response& response) const {
    Fill(response, handler_({request.method, request.path, request.params, std::move(body)}));
  }

  static constexpr int kContinue = 100;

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
