#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utilities/record.h"

namespace quandrel {

/// An error as the host and the internal API exchange it.
struct ErrorReportDto {
  std::optional<std::string> ErrorCode;
  std::optional<std::string> ErrorDescription;
  std::optional<std::string> Message;

  bool operator==(const ErrorReportDto&) const = default;
  BOOST_DESCRIBE_CLASS(ErrorReportDto, (), (ErrorCode, ErrorDescription, Message), (), ())
};

/// The catalogue of errors. Some are only ever raised by the internal API.
namespace errors {

/// Converts to its report, which has no message.
struct Entry {
  std::string_view Code;
  std::string_view Description;

  operator ErrorReportDto() const { return {std::string(Code), std::string(Description)}; }
};

inline constexpr Entry kIncorrectCredentials{"QD01", "Incorrect Username/Password combination"};
inline constexpr Entry kInactiveUser{"QD02", "Inactive user"};
inline constexpr Entry kNoSessionProvided{"QD03", "No session provided"};
inline constexpr Entry kInvalidSession{"QD04", "Invalid session"};
inline constexpr Entry kTreeSizeOverflow{"QD06", "Tree size overflow"};
inline constexpr Entry kContactSupport{"QD08", "Please contact support"};
inline constexpr Entry kNotEnoughMemory{"QD11", "Not enough memory"};
inline constexpr Entry kNoAccess{"QD2000", "No access"};
inline constexpr Entry kSolverMutationTimeout{"QD2004", "Solver mutation timeout"};
inline constexpr Entry kNetworkError{"QD2005", "Network error"};
inline constexpr Entry kRemoteError{"QD2006", "Remote error"};
inline constexpr Entry kNoPostflopAvailable{"QD2007", "No postflop available"};
inline constexpr Entry kOutsideOfSubtree{"QD2010", "Data outside of subtree is not available"};
/// A request that the internal API cannot read or cannot do; the message says why.
inline constexpr Entry kInvalidRequest{"QD3000", "Invalid request"};

}  // namespace errors
}  // namespace quandrel
