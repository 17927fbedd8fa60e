#pragma once

#include <functional>
#include <type_traits>

#include "api/exports/native_text.h"
#include "api/quandrel_api.h"
#include "domain/errors/api_response.h"
#include "utilities/function_ref.h"
#include "utilities/preconditions.h"

// The frame in which every exported function runs. Whether an argument is read before or after the session is resolved
// decides between 500 and 403 when both are wrong, so each export keeps its order.
namespace quandrel {

/// Starts the library if this is its first call, runs `work` and gives the host its envelope, or that of any failure.
/// A failed start is not repeated. Null when not even the failure's envelope can be made.
char16_t* InvokeForResponse(FunctionRef<ApiResponse(QuandrelApi&)> work) noexcept;

/// The session that the text names. Refuses the all-zero id, and one that is unknown or has expired, with 403.
Session ResolveSession(const QuandrelApi& api, const char16_t* session_text);

/// The result of `work` is the content: a plain text as it is, anything else as JSON, none when it is absent or void.
template <class Work>
char16_t* Invoke(Work work) noexcept {
  return InvokeForResponse([&](QuandrelApi& api) {
    using Result = decltype(work(api));
    if constexpr (std::is_void_v<Result>) {
      work(api);
      return ApiResponse::Ok();
    } else if constexpr (json_value::kIsText<Result>) {
      return ApiResponse::Ok(work(api));
    } else {
      return ApiResponse::Respond(work(api));
    }
  });
}

/// Resolves the session first, then runs `work(api, session)`.
template <class Work>
char16_t* InvokeWithSession(const char16_t* session_text, Work work) noexcept {
  return Invoke([&](QuandrelApi& api) { return std::invoke(work, api, ResolveSession(api, session_text)); });
}

/// Reads the id, resolves the session, then runs `work(api, id, session)`.
template <class Work>
char16_t* InvokeWithId(const char16_t* id_text, const char16_t* session_text, Work work) noexcept {
  return Invoke([&](QuandrelApi& api) {
    const Guid id = ReadId(id_text);
    return std::invoke(work, api, id, ResolveSession(api, session_text));
  });
}

/// Reads the record, resolves the session, requires the record, then runs `work(api, input, session)`.
template <class Input, class Work>
char16_t* InvokeWithInput(const char16_t* input_json, const char16_t* session_text, Work work) noexcept {
  return Invoke([&](QuandrelApi& api) {
    const std::optional<Input> input = ReadJson<Input>(input_json);
    const Session session = ResolveSession(api, session_text);
    return std::invoke(work, api, QD_GUARD(NotNull, input), session);
  });
}

}  // namespace quandrel
