#pragma once

#include <cstddef>
#include <string>

#include "domain/user/service_limits.h"

namespace quandrel {

/// A JSON array of records, appended to one text as the records are read, that stays within `max_bytes`. Room for the
/// stub of every record is kept from the start, so that a record that does not fit whole in what is left is still named
/// by its stub.
class Listing {
 public:
  /// Opens the array at the end of `out`. `stub_bytes` is what the stubs of all `records` take together.
  Listing(std::string& out, size_t records, size_t stub_bytes, size_t max_bytes = service_limits::kMaxListingBytes);

  /// Starts the next record, of `bytes` whole or `stub_bytes` as a stub: true when it is to be appended whole, false
  /// when as its stub.
  bool Next(size_t bytes, size_t stub_bytes);

  /// Where the record goes.
  std::string& Text() { return out_; }

  /// Closes the array. Raises `InvalidOperationException` when fewer records came than were announced.
  void Close();

 private:
  std::string& out_;
  size_t max_bytes_;
  size_t start_;
  size_t records_left_;
  size_t reserved_;  ///< For the stubs still to come, their separators and the closing bracket.
};

}  // namespace quandrel
