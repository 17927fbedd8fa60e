/*
 * Runs an HTTP server on the loopback address that stands between a client and the service. Each
 * request meets the current fault first, then the replaced operation, and is otherwise forwarded
 * to the service. Tests change both while the server's threads answer, so the replacement is
 * guarded by a mutex.
 */
#include "harness/service_link.h"

#include <httplib.h>

namespace quandrel::harness {
namespace {

void Fail(ServiceLink::Fault fault, httplib::Response& response) {
  using enum ServiceLink::Fault;
  switch (fault) {
    case InternalError:
      response.status = 500;
      return;
    case BadGateway:
      response.status = 502;
      return;
    case CutShort:
      // The reply announces 4 bytes, sends 2 and then gives up, so the client sees the connection
      // break in mid-body.
      response.set_content_provider(4, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
        sink.write("{}", 2);
        return false;
      });
      return;
    case Garbled:
      // A complete HTTP reply whose JSON breaks off, so that parsing fails rather than the
      // transfer.
      response.set_content(R"({"content":)", "application/json");
      return;
    case None:
      return;
  }
}

/// Request and reply as they are, but for the headers that belong to one connection.
void PassOn(const std::string& service_address, const httplib::Request& request, httplib::Response& response) {
  httplib::Request copy;
  copy.method = request.method;
  // `target` still has the query string, which `path` lacks.
  copy.path = request.target;
  copy.body = request.body;
  for (const auto& [name, value] : request.headers) {
    // The client sets the first two itself for the new connection, and the last two are added by
    // the httplib server, not sent by the caller.
    if (name != "Host" && name != "Content-Length" && name != "REMOTE_ADDR" && name != "REMOTE_PORT") {
      copy.headers.emplace(name, value);
    }
  }
  httplib::Client service(service_address);
  const httplib::Result result = service.send(copy);
  if (!result) {
    response.status = 502;
    return;
  }
  response.status = result->status;
  response.set_content(result->body, result->get_header_value("Content-Type"));
}

}  // namespace

ServiceLink::ServiceLink(std::string service_address)
    : service_address_(std::move(service_address)), server_(std::make_unique<httplib::Server>()) {
  const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
    // The fault is read once, so the check and the reply use the same value.
    if (const Fault fault = fault_; fault != Fault::None) return Fail(fault, response);
    {
      // The lock ends before `PassOn`, so a slow service holds up neither `Replace` nor other
      // requests.
      const std::lock_guard lock(mutex_);
      if (!replaced_path_.empty() && request.path == replaced_path_) {
        return response.set_content(replacement_, "application/json");
      }
    }
    PassOn(service_address_, request, response);
  };
  server_->Get(".*", serve).Post(".*", serve).Put(".*", serve).Delete(".*", serve);
  // Binding before the thread starts makes the port known to `Address` as soon as the constructor
  // returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  listener_ = std::make_unique<std::thread>([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

ServiceLink::~ServiceLink() {
  // `listen_after_bind` returns only after the stop, so joining first would hang.
  server_->stop();
  listener_->join();
}

// One operation is replaced at a time: a second call takes the place of the first. The comparison
// is with the path without its query, so it holds for every session.
void ServiceLink::Replace(const std::string& operation, std::string body) {
  const std::lock_guard lock(mutex_);
  replaced_path_ = "/QuandrelInternalApi/" + operation;
  replacement_ = std::move(body);
}

std::string ServiceLink::Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace quandrel::harness
