#include "api/exports/invocation.h"

#include <malloc.h>

#include <cfenv>
#include <memory>

#include "remote/user_data_store_proxy.h"
#include "utilities/lazy.h"

namespace quandrel {
namespace {

/// Never destroyed: the host may exit while the services' threads run.
struct Library {
  Lazy<QuandrelSettings> Settings{[] { return QuandrelSettings::Default().ForClient(); }};
  Lazy<std::unique_ptr<QuandrelApi>> Api{[this] { return std::make_unique<QuandrelApi>(Settings.Value()); }};

  bool AllowsExceptionsReporting() const {
    return Settings.IsValueCreated() && Settings.Value().AllowExceptionsReporting;
  }
};

/// A call borrows the host's thread, whose rounding or traps must not reach our numbers, nor our flags the host.
class DefaultFloatingPointMode {
 public:
  DefaultFloatingPointMode() {
    std::fegetenv(&host_mode_);
    std::fesetenv(FE_DFL_ENV);
  }
  ~DefaultFloatingPointMode() { std::fesetenv(&host_mode_); }

  DefaultFloatingPointMode(const DefaultFloatingPointMode&) = delete;
  DefaultFloatingPointMode& operator=(const DefaultFloatingPointMode&) = delete;

 private:
  std::fenv_t host_mode_;
};

/// A reply's text at least this long was made of many small blocks, the nodes of its JSON, which the heap would keep
/// in the host's resident memory once they are freed.
constexpr size_t kLongReplyBytes = size_t{16} << 20;

char16_t* Reply(const ApiResponse& response) {
  // The content, which may be long, is written once into the envelope: a node of its own would copy it.
  std::string text = ToJsonText(ApiResponse{.StatusCode = response.StatusCode});
  if (response.Content) {
    text.pop_back();
    text += R"(,"content":)";
    AppendJsonText(text, *response.Content);
    text += '}';
  }
  char16_t* copy = CopyToHost(text);
  if (text.size() >= kLongReplyBytes) malloc_trim(0);
  return copy;
}

[[noreturn]] void Refuse(const ErrorReportDto& report) {
  throw HttpResponseException(report).WithStatus(http_status::kForbidden);
}

}  // namespace

char16_t* InvokeForResponse(FunctionRef<ApiResponse(QuandrelApi&)> work) noexcept try {
  const DefaultFloatingPointMode mode;
  static const auto& library = *new Library;
  try {
    return Reply(work(*library.Api.Value()));
  } catch (...) {
    return Reply(ApiResponse::FromFailure(std::current_exception(), library.AllowsExceptionsReporting()));
  }
} catch (...) {
  return nullptr;
}

Session ResolveSession(const QuandrelApi& api, const char16_t* session_text) {
  const Guid id = ReadId(session_text);
  if (id.IsEmpty()) Refuse(errors::kNoSessionProvided);
  std::optional<Session> session = api.Services().UserData->FindSession(id);
  if (!session) Refuse(errors::kInvalidSession);
  return *std::move(session);
}

}  // namespace quandrel
