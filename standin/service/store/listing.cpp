#include "service/store/listing.h"

#include <numeric>

#include "utilities/failure.h"

namespace quandrel {

Listing::Listing(std::string& out, size_t records, size_t stub_bytes, size_t max_bytes)
    : Listing(&out, records, stub_bytes, max_bytes) {}

Listing::Listing(std::string* out, size_t records, size_t stub_bytes, size_t max_bytes)
    : out_(out),
      max_bytes_(max_bytes),
      start_(out ? out->size() : 0),
      records_left_(records),
      reserved_(stub_bytes + records + 1) {
  if (out_) *out_ += '[';
  used_ = 1;
}

std::vector<bool> Listing::Whole(std::span<const Size> records, size_t max_bytes) {
  const size_t stub_bytes =
      std::accumulate(records.begin(), records.end(), size_t{0}, [](size_t sum, Size r) { return sum + r.StubBytes; });
  Listing listing(nullptr, records.size(), stub_bytes, max_bytes);
  std::vector<bool> whole;
  for (const Size& record : records) {
    whole.push_back(listing.Next(record.Bytes, record.StubBytes));
    listing.used_ += whole.back() ? record.Bytes : record.StubBytes;
  }
  return whole;
}

bool Listing::Next(size_t bytes, size_t stub_bytes) {
  if (records_left_ == 0) throw InvalidOperationException("The listing has more records than it announced");
  --records_left_;
  reserved_ -= stub_bytes + 1;
  if (out_) used_ = out_->size() - start_;
  if (listed_++ > 0) {
    ++used_;
    if (out_) *out_ += ',';
  }
  return used_ + bytes + reserved_ <= max_bytes_;
}

void Listing::Close() {
  if (records_left_ != 0) throw InvalidOperationException("The listing has fewer records than it announced");
  if (out_) *out_ += ']';
}

}  // namespace quandrel
