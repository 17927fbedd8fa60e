#pragma once

#include <exception>
#include <optional>
#include <string>

#include "domain/errors/error_report.h"

namespace quandrel {

struct QuandrelSettings;

/// As much of a failure as the host may be told.
struct ErrorReport {
  std::optional<quandrel::ErrorReportDto> ErrorReportDto;  ///< The first one in the failure's chain of causes.
  std::exception_ptr Exception;                            ///< Only under `AllowExceptionsReporting`.

  static ErrorReport Create(const std::exception_ptr& failure, const QuandrelSettings& settings);

  std::string ToString() const;

  bool operator==(const ErrorReport&) const = default;
};

}  // namespace quandrel
