#include "service/store/listing.h"

#include <gmock/gmock.h>

namespace quandrel {
namespace {

struct Record {
  std::string Whole, Stub;
};

/// Each record's whole text or its stub, as the listing admits it, within `max_bytes`.
std::string List(const std::vector<Record>& records, size_t max_bytes) {
  std::string out = "<";
  size_t stub_bytes = 0;
  for (const Record& record : records) stub_bytes += record.Stub.size();
  Listing listing(out, records.size(), stub_bytes, max_bytes);
  for (const Record& record : records) {
    listing.Text() += listing.Next(record.Whole.size(), record.Stub.size()) ? record.Whole : record.Stub;
  }
  listing.Close();
  return out;
}

TEST(ListingTest, ListsWhatFitsWholeAndNamesTheRestWithinItsBound) {
  const std::vector<Record> records = {{"aaaa", "a"}, {"bbbbbbbbbb", "b"}, {"cc", "c"}};
  const struct {
    size_t MaxBytes;
    std::string Listed;
  } cases[] = {
      {100, "<[aaaa,bbbbbbbbbb,cc]"},
      {20, "<[aaaa,bbbbbbbbbb,cc]"},  // Exactly.
      {19, "<[aaaa,bbbbbbbbbb,c]"},
      {18, "<[aaaa,b,cc]"},  // The stubs of the others keep their room, and a later record may fit again.
      {10, "<[aaaa,b,c]"},
      {7, "<[a,b,c]"},
  };
  for (const auto& [max_bytes, listed] : cases) {
    const std::string out = List(records, max_bytes);
    EXPECT_EQ(out, listed) << max_bytes;
    EXPECT_LE(out.size() - 1, max_bytes) << max_bytes;
  }
  EXPECT_EQ(List({}, 2), "<[]");
}

}  // namespace
}  // namespace quandrel
