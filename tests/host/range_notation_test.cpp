/*
 * Runs the host's reading of ranges and numbers beside the library's on the same texts and fails
 * where the two differ. The library's answer is the expected value throughout, so no right answers
 * are listed here, and a change in the library's reading shows up as a failure of the host's.
 */
#include "host/solve/range_notation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "cards/range_notation.h"
#include "utilities/text/number_text.h"

// The host tells which pockets a lock's range names, from a reading of its own; this holds it to the library's.
namespace quandrel {
namespace {

TEST(HostRangeNotation, NamesThePocketsThatTheLibraryReads) {
  for (const std::string range :
       {"AcKd",  "KdAc",  "QQ",         "AK",         "AKs",      "AKo",         "TT+",         "55-22",
        "22-55", "ATs+",  "A2s-A5s",    "A5o-A2o",    "K9+",      "Ax",          "Axs",         "Kxo",
        "Kx+",   "Tx-Jx", "50:QQ+,AKs", "KK,0:AA,QQ", "JJ,zz,QQ", "T9s:0.5 98s", "label:AA;KQo"}) {
    const std::vector<Pocket> read = PokerPockets::ParseRangeList(range);
    // The whole deck is tried, so a pocket that the host wrongly adds fails as surely as one it
    // misses.
    for (const Pocket pocket : Deck::Pockets) {
      const bool is_read = std::ranges::find(read, pocket) != read.end();
      EXPECT_EQ(host::HasPocket(range, pocket.Text()), is_read) << range << " " << pocket.Text();
      EXPECT_EQ(host::HasPocket(range, pocket.ReversedText()), is_read) << range << " " << pocket.ReversedText();
    }
  }
}

TEST(HostRangeNotation, ReadsANumberAsTheLibraryDoes) {
  for (const std::string_view text :
       {"0.5", " 1,000 ", "0,5", "1,10", "+1,5e3", "-2,000.5", "500,300,200", ",5", "5,", "0.5,5", "1e,3", "nan",
        "-Infinity", "", "x", "1 000", "1e400", "-1,000e400", "1e-400"}) {
    const std::optional<double> host = host::ReadNumber(text), library = ParseDouble(text);
    // Stops on a mismatch, since *library below is read on the strength of host alone.
    ASSERT_EQ(host.has_value(), library.has_value()) << text;
    if (host) {
      // NaN equals nothing, not even itself, so a pair of them is let through separately.
      EXPECT_TRUE(*host == *library || (std::isnan(*host) && std::isnan(*library))) << text;
    }
  }
}

}  // namespace
}  // namespace quandrel
