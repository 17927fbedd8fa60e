#pragma once

#include <optional>
#include <string>

#include "utilities/guid.h"
#include "utilities/record.h"
#include "utilities/time/date_time.h"

namespace quandrel {

/// A text that the host stores for a user under a name and a content type.
struct QuandrelUserContentDto {
  Guid Id;
  std::optional<std::string> Name;
  std::optional<std::string> ContentType;
  std::optional<std::string> Content;
  DateTime CreationDate;

  bool operator==(const QuandrelUserContentDto&) const = default;
  BOOST_DESCRIBE_CLASS(QuandrelUserContentDto, (), (Id, Name, ContentType, Content, CreationDate), (), ())
};

}  // namespace quandrel
