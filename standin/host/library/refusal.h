#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quandrel::host {

/// The library's reason for refusing a call of `function`, with the words of its checks, such as "-5 < 0: DeadPot" or
/// "value is null: OOPRange", told as a player would say them, naming each member as a key writes it. A reason in no
/// form of those checks is given back as it is. `arguments`, those of the call but for the session, place a fault in
/// their JSON by its line.
std::string InPlayersWords(std::string_view function, const std::vector<std::string>& arguments,
                           const std::string& reason);

}  // namespace quandrel::host
