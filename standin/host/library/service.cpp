#include "host/library/service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "host/files.h"
#include "host/json.h"

namespace quandrel::host {
namespace {

/// Beside the program, where the library looks for it too.
constexpr const char* kAddressFile = "C93622C9-11B9-42D3-AF3D-E8E8D5C87D1C";
constexpr int kAnyPort = 0;

int Checked(int result, const std::string& action) {
  if (result < 0) throw std::system_error(errno, std::generic_category(), action);
  return result;
}

/// What the service answers, and no other program on a port is likely to.
constexpr std::string_view kProbe = "/QuandrelInternalApi/GetAllNetworks";
/// Long enough for a service on a loaded machine, and a sixth of what the library waits.
constexpr timeval kProbeTimeout{.tv_sec = 10, .tv_usec = 0};
constexpr size_t kProbeReplyLimit = 4096;
/// The longest list of a session's history that the library takes.
constexpr size_t kHistoryReplyLimit = 1'280'000'000;
/// A service is ready within seconds, even on a loaded machine; one that says nothing for this long never will be.
constexpr std::chrono::seconds kReadyPatience(60), kReadyNotice(5);

/// A file descriptor that this object closes.
class Descriptor {
 public:
  explicit Descriptor(int number) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (number_ >= 0) close(number_);
  }

  int Number() const { return number_; }

 private:
  int number_;
};

/// This machine's own names. The host starts the service on 127.0.0.1 alone, which "localhost" names too.
bool IsLoopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

/// The parts of an address such as "http://[::1]:17474/api/", as the library joins its routes to it.
ServiceAddress Parse(std::string url, std::string source) {
  ServiceAddress address{.Url = std::move(url), .Source = std::move(source)};
  constexpr std::string_view kSeparator = "://";
  const size_t scheme_end = address.Url.find(kSeparator);
  if (scheme_end == std::string::npos) return address;
  for (const char c : address.Url.substr(0, scheme_end)) address.Scheme += static_cast<char>(std::tolower(c));
  const size_t start = scheme_end + kSeparator.size();
  const size_t path_start = std::min(address.Url.find('/', start), address.Url.size());
  const std::string authority = address.Url.substr(start, path_start - start);
  const size_t colon = authority.rfind(':'), bracket = authority.rfind(']');
  const bool has_port = colon != authority.npos && (bracket == authority.npos || colon > bracket);
  address.Host = authority.substr(0, has_port ? colon : authority.size());
  const bool is_bracketed = address.Host.starts_with('[') && address.Host.ends_with(']');  // An IPv6 address.
  if (is_bracketed) address.Host = address.Host.substr(1, address.Host.size() - 2);
  address.Port = has_port ? authority.substr(colon + 1) : address.Scheme == "https" ? "443" : "80";
  address.Path = address.Url.substr(path_start);
  while (address.Path.ends_with('/')) address.Path.pop_back();
  return address;
}

/// A socket connected to the address's host and port, or none where nothing answers there.
std::optional<Descriptor> Connect(const std::string& host, const std::string& port) {
  addrinfo* found = nullptr;
  const addrinfo hints{.ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM};
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return std::nullopt;
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  for (const addrinfo* address = found; address; address = address->ai_next) {
    Descriptor probe(socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
    if (probe.Number() < 0) continue;
    // A connection, a request and its reply each wait this long at most.
    setsockopt(probe.Number(), SOL_SOCKET, SO_SNDTIMEO, &kProbeTimeout, sizeof kProbeTimeout);
    setsockopt(probe.Number(), SOL_SOCKET, SO_RCVTIMEO, &kProbeTimeout, sizeof kProbeTimeout);
    if (connect(probe.Number(), address->ai_addr, address->ai_addrlen) == 0) return probe;
  }
  return std::nullopt;
}

/// How a program answered a request.
struct Answer {
  std::string Status;      ///< The first line of the reply, empty for none.
  bool IsService = false;  ///< The body is what the service answers.
  bool IsLate = false;     ///< Nothing came within the probe's time.
};

/// A request of the route, which begins with a slash, at the address, to which the reply ends with the connection.
std::string GetRequest(const ServiceAddress& address, std::string_view route) {
  const std::string host = address.Host.find(':') == std::string::npos ? address.Host : "[" + address.Host + "]";
  return fmt::format("GET {}{} HTTP/1.1\r\nHost: {}:{}\r\nConnection: close\r\n\r\n", address.Path, route, host,
                     address.Port);
}

/// The reply to the request, up to `limit` bytes, each read waiting the probe's time at most. Empty if the request
/// could not be sent; `is_late` tells whether nothing came in time.
std::string Exchange(const Descriptor& connection, const std::string& request, size_t limit, bool& is_late) {
  std::string reply;
  ssize_t count = 0;
  if (send(connection.Number(), request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[kProbeReplyLimit];
    while (reply.size() < limit && (count = recv(connection.Number(), buffer, sizeof buffer, 0)) > 0) {
      reply.append(buffer, count);
    }
  }
  is_late = reply.empty() && count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  return reply;
}

/// The body of a reply with status 200; none for another reply.
std::optional<std::string_view> BodyOfSuccess(std::string_view reply) {
  const size_t body = reply.find("\r\n\r\n");
  if (!reply.starts_with("HTTP/1.1 200 ") || body == reply.npos) return std::nullopt;
  return reply.substr(body + 4);
}

Answer Ask(const Descriptor& connection, const std::string& request) {
  bool is_late = false;
  const std::string reply = Exchange(connection, request, kProbeReplyLimit, is_late);
  const std::optional<std::string_view> body = BodyOfSuccess(reply);
  return {reply.substr(0, reply.find("\r\n")), body && body->starts_with("[{"), is_late};
}

/// Why the library cannot use what answers plain HTTP at the address, or none where that is the service.
std::optional<std::string> Probe(const ServiceAddress& address) {
  const std::optional<Descriptor> connection = Connect(address.Host, address.Port);
  if (!connection) return fmt::format("Nothing answers at {}", address.Named());
  const std::string path = address.Path + std::string(kProbe);
  const Answer answer = Ask(*connection, GetRequest(address, kProbe));
  if (answer.IsService) return std::nullopt;
  constexpr std::string_view kRemedy = "; end that program, or write another address into the address file";
  if (answer.IsLate) {
    return fmt::format(
        "What answers at {}, takes the connection but does not answer {} within {} s, as "
        "quandrel-service does{}",
        address.Named(), path, kProbeTimeout.tv_sec, kRemedy);
  }
  return fmt::format("What answers at {}, is not quandrel-service: it answers {} with {}{}", address.Named(), path,
                     answer.Status.empty() ? "nothing" : "\"" + answer.Status + "\"", kRemedy);
}

/// The session as the internal API's routes take it, 8-4-4-4-12 hexadecimal digits in lower case, from any form that
/// the library reads; none for a text of another number of digits.
std::optional<std::string> GroupedSession(const std::string& session) {
  std::string digits;
  for (const char c : session) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += static_cast<char>(std::tolower(c));
  }
  constexpr size_t kDigits = 32;
  if (digits.size() != kDigits) return std::nullopt;
  return fmt::format("{}-{}-{}-{}-{}", digits.substr(0, 8), digits.substr(8, 4), digits.substr(12, 4),
                     digits.substr(16, 4), digits.substr(20));
}

int AwaitExit(pid_t process) {
  int status = 0;
  while (waitpid(process, &status, 0) < 0 && errno == EINTR) continue;
  return status;
}

}  // namespace

ServiceProcess::ServiceProcess(int port) {
  const std::string program = ProgramFolder() / "quandrel-service", port_text = std::to_string(port);
  Checked(access(program.c_str(), X_OK), "Cannot run " + program);
  int ends[2];
  Checked(pipe2(ends, O_CLOEXEC), "Cannot open a pipe");

  const pid_t parent = getpid();
  id_ = Checked(fork(), "Cannot run " + program);
  if (id_ == 0) {
    setsid();  // Ctrl-C must not reach it: cancelling may need its answers.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(ends[1], STDOUT_FILENO);
    if (getppid() == parent) execl(program.c_str(), program.c_str(), "--port", port_text.c_str(), nullptr);
    _exit(127);
  }
  close(ends[1]);
  output_ = ends[0];
}

ServiceProcess::~ServiceProcess() {
  if (id_ != 0 && kill(id_, SIGTERM) == 0) AwaitExit(id_);
  close(output_);
}

std::string ServiceProcess::AwaitSession() {
  const auto start = std::chrono::steady_clock::now(), deadline = start + kReadyPatience;
  // Someone at a terminal hears what the host waits for, once the wait is long enough to wonder at.
  bool is_told = isatty(STDERR_FILENO) == 0;
  std::string line;
  for (char c = 0;;) {
    const auto until = is_told ? deadline : start + kReadyNotice;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd output{.fd = output_, .events = POLLIN, .revents = 0};
    const int ready = left.count() > 0 ? poll(&output, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 && !is_told) {
      fmt::print(stderr, "quandrel: waiting for quandrel-service to say that it is ready, for {} s at most\n",
                 kReadyPatience.count());
      is_told = true;
      continue;
    }
    if (ready == 0) {
      throw std::runtime_error(
          fmt::format("{} did not say within {} s that it was ready, as it does by printing its address and sessions, "
                      "so it was ended",
                      (ProgramFolder() / "quandrel-service").string(), kReadyPatience.count()));
    }
    if (read(output_, &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  if (!line.empty()) {
    boost::json::error_code error;
    const Json ready = boost::json::parse(line, error);
    const Json& sessions = error ? Json() : Member(ready, "sessions");
    if (sessions.is_array() && !sessions.get_array().empty() && sessions.get_array().front().is_string()) {
      return std::string(sessions.get_array().front().get_string());
    }
    throw std::runtime_error(fmt::format(
        "{} printed {} when it started, where quandrel-service prints its address and sessions in JSON: it is not "
        "the service that this host was built with",
        (ProgramFolder() / "quandrel-service").string(), QuotedExcerpt(line)));
  }

  const int status = AwaitExit(std::exchange(id_, 0));
  if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_FAILURE) throw ServiceRefused();
  throw std::runtime_error("quandrel-service ended before it was ready");
}

ServiceAddress ServiceAddress::Find() {
  const std::filesystem::path file = ProgramFolder() / kAddressFile;
  if (!exists(file)) return Parse(QUANDREL_ENDPOINT, "the default, since there is no file " + file.string());
  std::string url = ReadTextFile(file);
  url.erase(url.find_last_not_of(" \t\r\n") + 1);
  url.erase(0, url.find_first_not_of(" \t\r\n"));
  if (url.empty()) {
    throw std::runtime_error(
        fmt::format("The address file {} is empty: write the service's address into it, such as "
                    "{}, or remove it for that default",
                    file.string(), QUANDREL_ENDPOINT));
  }
  return Parse(url, "from the file " + file.string());
}

std::string ServiceAddress::Named() const { return fmt::format("{}, the service's address {}", Url, Source); }

Service::Service(std::optional<std::string> session) : is_session_given_(session.has_value()) {
  const bool is_http = address_.Scheme == "http", is_https = address_.Scheme == "https";
  if (!is_http && !is_https) {
    throw std::runtime_error(
        fmt::format("The service's address, {}, {}, does not begin with http:// or https://, which "
                    "the library needs{}",
                    address_.Url, address_.Source, address_.Scheme.empty() ? ": write http://" + address_.Url : ""));
  }
  if (!IsLoopback(address_.Host)) {
    if (!session) {
      throw std::runtime_error(
          fmt::format("The service's address, {}, {}, is not 127.0.0.1 or localhost, where the host can start the "
                      "service, so --session is needed",
                      address_.Url, address_.Source));
    }
    session_ = *session;
    return;
  }
  const std::string plain = "http://127.0.0.1:" + address_.Port + address_.Path;
  if (Connect(address_.Host, address_.Port)) {
    was_running_ = true;
    // Asked here, since the library would wait a minute for a program that never answers, and then try again.
    const std::optional<std::string> reason = Probe(address_);
    if (is_https && !reason) {
      throw std::runtime_error(
          fmt::format("quandrel-service answers plain http, not https, at {}: write {}", address_.Named(), plain));
    }
    if (is_http && reason && !address_.Path.empty()) {
      ServiceAddress bare = address_;
      bare.Path.clear();
      if (!Probe(bare)) {
        throw std::runtime_error(
            fmt::format("quandrel-service answers at http://{}:{}, without the path {} of {}: write "
                        "http://{}:{}",
                        address_.Host, address_.Port, address_.Path, address_.Named(), address_.Host, address_.Port));
      }
    }
    if (is_http && reason) throw std::runtime_error(*reason);
  } else if (is_https || address_.Host == "::1") {
    throw std::runtime_error(
        fmt::format("Nothing answers at {}, and the host can start quandrel-service only with "
                    "plain http on 127.0.0.1: write {}, or start a service there yourself",
                    address_.Named(), plain));
  } else {
    int port = 0;
    const char* const end = address_.Port.data() + address_.Port.size();
    if (std::from_chars(address_.Port.data(), end, port).ptr != end || address_.Port.empty()) {
      throw std::runtime_error(fmt::format("The service's address, {}, {}, has no port number after its host",
                                           address_.Url, address_.Source));
    }
    constexpr int kLastPort = 65535;
    if (port < 1 || port > kLastPort) {
      throw std::runtime_error(fmt::format("The service's address, {}, {}, has the port {}, where a port is 1 to {}",
                                           address_.Url, address_.Source, port, kLastPort));
    }
    session = session.value_or(child_.emplace(port).AwaitSession());
  }
  // Sessions lie in the data folder and are told only at a start, so a second service is started just to tell them.
  session_ = session ? *session : ServiceProcess(kAnyPort).AwaitSession();
}

std::optional<std::string> Service::Unreached() const {
  if (address_.Scheme != "http") return std::nullopt;
  if (was_running_ && IsLoopback(address_.Host) && !Connect(address_.Host, address_.Port)) {
    return fmt::format(
        "The service that this host found at {}, has ended: one that another quandrel started ends with that "
        "quandrel, so for several at once, start quandrel-service first",
        address_.Named());
  }
  return Probe(address_);
}

std::optional<std::set<std::string>> Service::KeptRecords() const {
  const std::optional<std::string> session = GroupedSession(session_);
  if (address_.Scheme != "http" || !session) return std::nullopt;
  const std::optional<Descriptor> connection = Connect(address_.Host, address_.Port);
  if (!connection) return std::nullopt;
  bool is_late = false;
  const std::string reply =
      Exchange(*connection, GetRequest(address_, "/QuandrelInternalApi/GetAllHistoryItems?sessionId=" + *session),
               kHistoryReplyLimit, is_late);
  const std::optional<std::string_view> body = BodyOfSuccess(reply);
  boost::json::error_code error;
  const Json listed = body ? boost::json::parse(*body, error) : Json();
  if (!Member(listed, "content").is_array()) return std::nullopt;
  std::set<std::string> ids;
  for (const Json& item : List(listed, "content")) {
    std::string id = Text(item, "id");
    std::ranges::transform(id, id.begin(), [](unsigned char c) { return std::tolower(c); });
    ids.insert(std::move(id));
  }
  return ids;
}

std::string Service::UnknownSession() const {
  if (is_session_given_) {
    return fmt::format(
        "the service at {} does not know the session given with --session or QUANDREL_SESSION: give "
        "one of those that it printed when it started",
        address_.Url);
  }
  return fmt::format(
      "the service at {} does not know the session of the default user in the default data folder, so "
      "it was started with other users or another data folder: give --session one of the sessions that "
      "it printed when it started",
      address_.Url);
}

}  // namespace quandrel::host
