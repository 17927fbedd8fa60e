#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include <gmock/gmock.h>

#include "domain/errors/error_report.h"
#include "domain/json/dto.h"
#include "domain/user/result_with_meta.h"
#include "support/local_service.h"

namespace quandrel {

struct Reply {
  long Status = 0;  ///< 0 when nobody answered.
  std::string Body;
};

/// How long a test waits for a reply, or for the next bytes of one, before it fails.
inline constexpr std::chrono::seconds kPatience{180};

/// A connected loopback socket, which stops sending at the first failure. A read that waits `kPatience` for the next
/// bytes fails the test, naming the request whose reply it waited for, and gives what came before.
class Connection {
 public:
  /// With `receive_buffer`, the socket takes no more than about that many bytes ahead of the reads.
  explicit Connection(int port, int receive_buffer = 0);
  ~Connection();

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Send(std::string_view bytes);

  /// Until the other end closes.
  std::string ReceiveAll() const;

  /// `bytes` of them, or fewer when the other end closes first.
  std::string Receive(size_t bytes) const;

  /// The answer, until the other end closes; status 0 when it is not one.
  Reply ReceiveReply() const;

  /// Whether the other end closes within `wait`; what it sends before is dropped.
  bool ClosedWithin(std::chrono::milliseconds wait) const;

  /// Whether anything comes, or the other end closes, within `wait`; nothing is taken.
  bool HeardWithin(std::chrono::milliseconds wait) const;

 private:
  /// What `recv` gives, but a failure of the test when nothing comes within `kPatience`.
  ssize_t ReceiveSome(char* bytes, size_t size, size_t received_before) const;

  int socket_;
  bool ok_ = false;
  std::string request_;  ///< The first line sent, for the failure's message.
};

/// The port of an address such as "http://127.0.0.1:8080".
int PortOf(const std::string& address);

/// The longest that `Fetch` waits for a whole reply, below ctest's limit of a test.
inline constexpr std::chrono::seconds kWholeRequest{240};

/// One HTTP request, made without the library's client. Status 0 when nothing came for `timeout`, either way, or the
/// reply was not whole within `kWholeRequest`, which also fails the test.
Reply Fetch(const std::string& method, const std::string& url, const std::string& body = "",
            std::chrono::seconds timeout = kPatience);

/// A POST, or another `method`, to a loopback address whose body, `head`, `filler` times 'x' and `tail`, is written as
/// it goes, never held, and without waiting to be asked for it, as the library sends. Status 0 when the reply was lost.
Reply StreamUpload(const std::string& url, const std::string& head, size_t filler, const std::string& tail = "",
                   const std::string& method = "POST");

/// A POST likewise whose headers, lines of 1000 bytes, take `bytes` in all.
Reply StreamHeaders(const std::string& url, size_t bytes);

/// Talks to a `LocalService`. A `call` is an operation's name with an optional query: "DeleteBlind?id=7".
class ServiceTest : public testing::Test {
 protected:
  std::string UrlOf(const std::string& call) const { return service_.Address() + "/QuandrelInternalApi/" + call; }

  /// Adds the session of `user_`.
  Reply Send(const std::string& method, const std::string& call, const std::string& body = "") const;

  template <class T>
  T Get(const std::string& call) const {
    return Unwrap<T>(Send("GET", call));
  }

  template <class T = void>
  T Post(const std::string& call, const std::string& body = "") const {
    return Unwrap<T>(Send("POST", call, body));
  }

  /// The report of a POST that must get status 400.
  ErrorReportDto RefusalOf(const std::string& call, const std::string& body) const;

  LocalService service_;
  int user_ = 0;

 private:
  template <class T>
  T Unwrap(const Reply& reply) const {
    EXPECT_EQ(reply.Status, 200) << reply.Body;
    const auto wrapped = FromJsonText<ResultWithMetaDto<T>>(reply.Body).value();
    EXPECT_EQ(wrapped.Session, service_.SessionOf(user_));
    if constexpr (!std::is_void_v<T>) return wrapped.Content.value();
  }
};

}  // namespace quandrel
