#include "service/store/listing.h"

#include "utilities/failure.h"

namespace quandrel {

Listing::Listing(std::string& out, size_t records, size_t stub_bytes, size_t max_bytes)
    : out_(out),
      max_bytes_(max_bytes),
      start_(out.size()),
      records_left_(records),
      reserved_(stub_bytes + records + 1) {
  out_ += '[';
}

bool Listing::Next(size_t bytes, size_t stub_bytes) {
  if (records_left_ == 0) throw InvalidOperationException("The listing has more records than it announced");
  --records_left_;
  reserved_ -= stub_bytes + 1;
  if (out_.size() > start_ + 1) out_ += ',';
  const size_t used = out_.size() - start_;
  return used + bytes + reserved_ <= max_bytes_;
}

void Listing::Close() {
  if (records_left_ != 0) throw InvalidOperationException("The listing has fewer records than it announced");
  out_ += ']';
}

}  // namespace quandrel
