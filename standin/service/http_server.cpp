#include "service/http_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <system_error>

#include <httplib.h>

#include "service/connection_stream.h"

namespace quandrel {
namespace {

constexpr char kLoopback[] = "127.0.0.1";

/// httplib's default, SO_REUSEPORT, would let a second service share the port with the first.
void ReuseAddressOnly(socket_t socket) {
  const int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Without either header there is no body, but httplib would wait for one until the connection closes.
bool HasBody(const httplib::Request& request) {
  return request.has_header("Content-Length") || request.has_header("Transfer-Encoding");
}

/// httplib's own limit does not cover a chunked or compressed body.
bool ReadBody(const httplib::Request& request, const httplib::ContentReader& read, std::string& body) {
  if (!HasBody(request)) return true;
  return read(
      [&](const char* data, size_t size) { return body.append(data, size).size() <= HttpServer::kMaxBodyBytes; });
}

void Fill(httplib::Response& response, HttpAnswer answer) {
  response.status = answer.Status;
  response.body = std::move(answer.Body);
  // httplib compresses a bare "application/json", which on loopback only costs time.
  response.set_header("Content-Type", answer.IsBinary ? "application/octet-stream" : "application/json; charset=utf-8");
}

}  // namespace

class HttpServer::Listener : httplib::Server {
 public:
  Listener(int port, HttpServer::Handler handler, HttpServer::Screen screen)
      : handler_(std::move(handler)), screen_(std::move(screen)) {
    Configure();
    Bind(port);
    accepting_ = std::async(std::launch::async, [this] { listen_after_bind(); });
    // `stop` does nothing until the loop runs.
    while (!is_running() && accepting_.wait_for(std::chrono::microseconds(100)) == std::future_status::timeout) {
    }
  }

  ~Listener() override {
    stop();
    accepting_.wait();
  }

  int Port() const { return port_; }

 private:
  // One call on each connection: an idle connection would hold a worker and delay the shutdown, and a new one is
  // cheap on loopback. It is read through a stream that bounds its head.
  bool process_and_close_socket(socket_t socket) override {
    ConnectionStream stream(socket, std::chrono::seconds(read_timeout_sec_));
    bool closed = false;
    const bool processed = process_request(stream, true, closed, {});
    shutdown(socket, SHUT_RDWR);
    close(socket);
    return processed;
  }

  void Configure() {
    set_socket_options(ReuseAddressOnly);
    set_tcp_nodelay(true);
    set_payload_max_length(kMaxBodyBytes);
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
      } else if (HasBody(request)) {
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
      if (ReadBody(request, read, body)) return Answer(request, std::move(body), response);
      if (body.size() > kMaxBodyBytes) response.status = kPayloadTooLarge;
    });
  }

  std::optional<HttpAnswer> Screened(const httplib::Request& request) const {
    if (!screen_) return std::nullopt;
    return screen_({request.method, request.path, request.params, {}});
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
  static constexpr int kPayloadTooLarge = 413;

  HttpServer::Handler handler_;
  HttpServer::Screen screen_;
  int port_ = 0;
  std::future<void> accepting_;
};

HttpServer::HttpServer(int port, Handler handler, Screen screen)
    : listener_(std::make_unique<Listener>(port, std::move(handler), std::move(screen))) {}

HttpServer::~HttpServer() = default;

std::string HttpServer::Address() const {
  return std::string("http://") + kLoopback + ":" + std::to_string(listener_->Port());
}

}  // namespace quandrel
