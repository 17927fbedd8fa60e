#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace quandrel {

/// A real HTTP server on the loopback address. The n-th request gets the n-th step; the last step repeats.
class ScriptedServer {
 public:
  using Step = std::function<void(httplib::Response&)>;

  explicit ScriptedServer(std::vector<Step> script);
  ~ScriptedServer();

  static Step Reply(int status, std::string body = "", std::string type = "application/json");

  /// Never answers.
  static Step Hang();

  /// Closes the connection halfway through the body.
  static Step CutShort();

  std::string Address() const;
  std::vector<httplib::Request> Requests() const;
  void WaitForRequest() const;

 private:
  void Serve(const httplib::Request& request, httplib::Response& response);

  const std::vector<Step> script_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<httplib::Request> requests_;
  bool closing_ = false;
  httplib::Server server_;
  int port_ = 0;
  std::thread listener_;
};

}  // namespace quandrel
