#pragma once

#include <optional>
#include <string>

#include "utilities/guid.h"
#include "utilities/record.h"
#include "utilities/time/date_time.h"

namespace quandrel {

/// The account behind a session.
struct VelboUser {
  int IdUser = 0;
  std::optional<std::string> Email;
  std::optional<std::string> Username;
  std::optional<std::string> ExternalId;
  bool IsActive = false;

  bool operator==(const VelboUser&) const = default;
  BOOST_DESCRIBE_CLASS(VelboUser, (), (IdUser, Email, Username, ExternalId, IsActive), (), ())
};

/// A user's session as the internal API sees it.
struct Session {
  Guid Id;  ///< What the host passes with its calls.
  std::optional<VelboUser> User;
  DateTime ActivityDate;  ///< The session is valid up to this moment.
  int Counter = 0;

  /// "0f8fad5b[e-mail]": enough to tell sessions apart, too little to use one.
  std::string ToShortText() const;

  bool operator==(const Session&) const = default;
  BOOST_DESCRIBE_CLASS(Session, (), (Id, User, ActivityDate, Counter), (), ())
};

}  // namespace quandrel
