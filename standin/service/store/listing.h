#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "domain/user/service_limits.h"

namespace quandrel {

/// A JSON array of records, appended to one text as the records are read, that stays within `max_bytes`. Room for the
/// stub of every record is kept from the start, so that a record that does not fit whole in what is left is still named
/// by its stub.
class Listing {
 public:
  /// Opens the array at the end of `out`. `stub_bytes` is what the stubs of all `records` take together.
  Listing(std::string& out, size_t records, size_t stub_bytes, size_t max_bytes = service_limits::kMaxListingBytes);

  /// What a record takes in a listing, whole and as its stub.
  struct Size {
    size_t Bytes = 0;
    size_t StubBytes = 0;
  };

  /// For each of `records`, in their order, whether a listing of them holds it whole.
  static std::vector<bool> Whole(std::span<const Size> records, size_t max_bytes = service_limits::kMaxListingBytes);

  /// Starts the next record, of `bytes` whole or `stub_bytes` as a stub: true when it is to be appended whole, false
  /// when as its stub.
  bool Next(size_t bytes, size_t stub_bytes);

  /// Where the record goes.
  std::string& Text() { return *out_; }

  /// Closes the array. Raises `InvalidOperationException` when fewer records came than were announced.
  void Close();

 private:
  /// Measures only, when `out` is null.
  Listing(std::string* out, size_t records, size_t stub_bytes, size_t max_bytes);

  std::string* out_;
  size_t max_bytes_;
  size_t start_;
  size_t used_ = 0;  ///< Of the array so far, its opening bracket included.
  size_t listed_ = 0;
  size_t records_left_;
  size_t reserved_;  ///< For the stubs still to come, their separators and the closing bracket.
};

}  // namespace quandrel
