#pragma once

#include <cstdint>
#include <string>

namespace quandrel {

/// In steps of 1024 with up to three decimals: "512b", "1.5Kb", "1.431Mb".
std::string ToSizeString(uint64_t bytes);

/// Three decimals, and more for small amounts: "2.500$", "0.00123$".
std::string ToMoneyString(double amount);

/// Up to two decimals, and more close to 0 and 1: "12.35%", "99.9999%".
std::string ToPercentString(double fraction);

}  // namespace quandrel
