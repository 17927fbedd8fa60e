/*
 * Serves scripted replies from a listener thread and records the requests. One mutex guards the
 * requests and the closing flag, and its condition variable wakes both WaitForRequest and hanging
 * replies.
 */
#include "remote/scripted_server.h"

#include <algorithm>

namespace quandrel {

ScriptedServer::ScriptedServer(std::vector<Step> script) : script_(std::move(script)) {
  const auto serve = [this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); };
  // One request per connection, so a repeated request has to connect again.
  server_.Get(".*", serve).Post(".*", serve).set_keep_alive_max_count(1);
  port_ = server_.bind_to_any_port("127.0.0.1");
  listener_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::yield();
}

ScriptedServer::~ScriptedServer() {
  {
    const std::lock_guard lock(mutex_);
    // The flag has to be set before the join below, or a hanging handler would keep the listener
    // from ending.
    closing_ = true;
  }
  changed_.notify_all();
  server_.stop();
  listener_.join();
}

ScriptedServer::Step ScriptedServer::Reply(int status, std::string body, std::string type) {
  return [=](httplib::Response& response) {
    response.status = status;
    response.set_content(body, type);
  };
}

ScriptedServer::Step ScriptedServer::Hang() { return nullptr; }

ScriptedServer::Step ScriptedServer::CutShort() {
  return [](httplib::Response& response) {
    // Announces four bytes, sends two and gives up.
    response.set_content_provider(4, "application/octet-stream", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("{}", 2);
      return false;
    });
  };
}

std::string ScriptedServer::Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<httplib::Request> ScriptedServer::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void ScriptedServer::WaitForRequest() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !requests_.empty(); });
}

void ScriptedServer::Serve(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock lock(mutex_);
  // With three steps the fifth request finds four recorded and gets step min(4, 2) = 2. The step
  // runs under the lock, so it must not call Requests.
  const Step& step = script_[std::min(requests_.size(), script_.size() - 1)];
  requests_.push_back(request);
  changed_.notify_all();
  if (step) return step(response);
  changed_.wait(lock, [&] { return closing_; });
}

}  // namespace quandrel
