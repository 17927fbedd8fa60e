/*
 * Labels a session in short, with empty brackets when the user or the e-mail is absent.
 */
#include "domain/user/session.h"

namespace quandrel {

std::string Session::ToShortText() const {
  return Id.ToString().substr(0, 8) + "[" + (User ? User->Email.value_or("") : "") + "]";
}

}  // namespace quandrel
