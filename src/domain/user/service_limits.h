#pragma once

#include <cstddef>

namespace quandrel::service_limits {

// What the internal API service reads and sends, so that the library refuses only what the service could not take,
// and takes every reply that the service can send. The service stores nothing that it could not list or delete again.

/// The request line, "POST /path?query HTTP/1.1" with its line end, as the service reads it. A content's name and
/// type travel in it, so a content stored through it can also be deleted through it.
inline constexpr size_t kMaxRequestLineBytes = 8192;

/// The request line and all headers together.
inline constexpr size_t kMaxHeadBytes = size_t{64} << 10;

/// A request's body, as it travels.
inline constexpr size_t kMaxBodyBytes = size_t{256} << 20;

/// The `content` of a listing of a user's contents, tournaments or blind levels, as written JSON text. A record that
/// would not fit in what is left is listed without its text: a content without `content`, a tournament or a blind
/// level with its ids alone. The service refuses to store a content or a tournament that a listing would then hold
/// without its text, or that would leave another without its text.
inline constexpr size_t kMaxListingBytes = size_t{256} << 20;

/// Room beside a listing for the rest of its reply, the session among it.
inline constexpr size_t kListingReplyRoom = size_t{64} << 10;

}  // namespace quandrel::service_limits
