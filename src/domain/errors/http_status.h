#pragma once

/// The statuses that the library gives. Others pass through from the internal API.
namespace quandrel::http_status {

inline constexpr int kOk = 200;
inline constexpr int kBadRequest = 400;
inline constexpr int kForbidden = 403;
inline constexpr int kInternalError = 500;

}  // namespace quandrel::http_status
