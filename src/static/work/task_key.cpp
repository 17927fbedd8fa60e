#include "static/work/task_key.h"

#include "utilities/text/multiline.h"

namespace quandrel {

std::string TaskKey::ToString() const {
  // The session's full text holds its id, which is a credential.
  return RecordText(*this).Add("Session", Session() ? Session()->ToShortText() : "").ToString();
}

std::string TaskKey::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("TaskKey", indent).Append(Work, "Work").Append(Key, "Key").ToString();
}

}  // namespace quandrel
