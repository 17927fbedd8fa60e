/*
 * Tests the border with the host: reading its UTF-16 text, copying replies back and keeping the
 * floating-point state of the two sides apart.
 */
#include "api/exports/invocation.h"

#include <cfenv>
#include <cstdlib>

#include <gmock/gmock.h>

#include "support/temporary_folder.h"

namespace quandrel {
namespace {

std::u16string Take(char16_t* reply) {
  const std::u16string text = reply;
  // The reply must come from malloc, since the receiver releases it with free.
  std::free(reply);
  return text;
}

TEST(NativeTextTest, ModesAreReadByExactName) {
  EXPECT_EQ(ReadMode(nullptr), SolverMode::Performance);
  EXPECT_EQ(ReadMode(u""), SolverMode::Performance);
  EXPECT_EQ(ReadMode(u"Report"), SolverMode::Report);
  // Names are case-sensitive, and an unknown one gives Accurate, unlike a null or empty one.
  EXPECT_EQ(ReadMode(u"performance"), SolverMode::Accurate);
}

TEST(NativeTextTest, SurrogatesComeInPairs) {
  EXPECT_EQ(ReadText(u"é\U0001F0A1"), "é\U0001F0A1");
  for (const char16_t* text : {u"\xD83C", u"\xD83Cx", u"\xDCA1", u"\xDCA1\xD83C"}) {
    EXPECT_THROW(ReadText(text), ArgumentException);
  }
}

TEST(NativeTextTest, AReplySurvivesBytesThatAreNotUtf8) {
  EXPECT_EQ(Take(CopyToHost("caf\xE9 \U0001F0A1")), u"caf\uFFFD \U0001F0A1");
  EXPECT_EQ(Take(CopyToHost("cut \xF0\x9F")), u"cut \uFFFD");
}

TEST(InvocationTest, WorkRunsInTheDefaultFloatingPointModeAndTheHostGetsItsOwnBack) {
  const TemporaryFolder home;
  setenv("HOME", home.Path().c_str(), /*replace=*/true);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_UPWARD);

  char16_t* const reply = Invoke([](QuandrelApi&) {
    // Raised inside the work, this flag must not be visible to the host afterwards.
    std::feraiseexcept(FE_INVALID);
    return std::fegetround() == FE_TONEAREST;
  });
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  EXPECT_FALSE(std::fetestexcept(FE_INVALID));
  // The rounding mode belongs to the thread and would otherwise carry over into later tests.
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(Take(reply), uR"({"statusCode":200,"content":"true"})");
}

}  // namespace
}  // namespace quandrel
