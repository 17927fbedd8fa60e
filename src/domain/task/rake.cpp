/*
 * Prints the rake's members followed by the derived `IsEmpty` flag.
 */
#include "domain/task/rake.h"

#include "utilities/text/to_string.h"

namespace quandrel {

std::string RakeDto::ToString() const { return RecordText(*this).Add("IsEmpty", IsEmpty()).ToString(); }

}  // namespace quandrel
