/*
 * Turns the text of a request into keys, one for each hand that can be solved. A hand that raises
 * `ArgumentException` on its way through `ReadHand` and `ToKey` is left out, and the reasons are
 * reported only when no key comes out at all.
 */
#include "service/hands/parse_histories.h"

#include <fmt/format.h>

#include "service/hands/hand_key.h"
#include "service/hands/hand_reader.h"
#include "service/refusal.h"

namespace quandrel {
namespace {

constexpr size_t kMaxReasons = 5;

}  // namespace

std::vector<CompoundTaskKeyDto> ParseHistories(const HistoriesWithMetaDto& request) {
  // `hands` holds views into this string, so it must live as long as they do.
  const std::string text = request.Histories.value_or("");
  const std::vector<HandLines> hands = SplitHands(text);
  if (hands.empty())
    throw ArgumentException("The text holds no hand: each must start with a line like \"Hand #123: ...\"");

  const PayoutsInfoDto info = request.PayoutsInfo.value_or(PayoutsInfoDto());
  // Malformed places are the request's fault, and must not pass for that of a hand.
  if (info.Places) PayoutsDto::ParseNumbers(*info.Places);

  std::vector<CompoundTaskKeyDto> keys;
  std::vector<std::string> reasons;
  for (const HandLines& lines : hands) {
    try {
      keys.push_back(ToKey(ReadHand(lines), info));
    } catch (const ArgumentException& error) {
      // From the sixth failure on, reasons are dropped, which bounds the length of the message.
      if (reasons.size() < kMaxReasons) reasons.push_back(fmt::format("Hand #{}: {}.", HandIdOf(lines), error.what()));
    }
  }
  if (keys.empty()) {
    throw Refusal(errors::kNoPostflopAvailable,
                  fmt::format("No hand has a heads-up flop to solve. {}", fmt::join(reasons, " ")));
  }
  return keys;
}

}  // namespace quandrel
