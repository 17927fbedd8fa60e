// A range text through the reader, and its written form back through the reader: writing what was read from a
// written text gives that text again, and keeps every pocket whose weight survives the rounding.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cards/pockets_range.h"
#include "support/fuzz_input.h"

using namespace quandrel;

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "Broken: %s\n", what);
  std::abort();
}

std::vector<Pocket> SurvivingRounding(const PocketsRange& range) {
  std::vector<Pocket> pockets;
  for (const auto [pocket, weight] : range) {
    if (PokerPockets::ToRoundedPercent(weight) != 0) pockets.push_back(pocket);
  }
  return pockets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<PocketsRange> read;
  AllowingRefusal([&] { read = PocketsRange::Parse(AsText(data, size)); });
  if (!read) return 0;
  // A text that the writer made is never refused.
  const std::string written = read->ToString();
  // Weights lie between 0 and 1. Far above, a float holds a percentage less finely than the text's two decimals.
  if (std::ranges::any_of(*read, [](PocketWeight entry) { return entry.Weight > 1; })) return 0;
  const PocketsRange again = PocketsRange::Parse(written);
  Require(again.Pockets() == SurvivingRounding(*read), "the written text names the pockets that were read");
  Require(again.ToString() == written, "a written text reads back to itself");
  return 0;
}
