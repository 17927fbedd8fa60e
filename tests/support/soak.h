#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

// A test with a long form runs its short form by default and its long form when QUANDREL_SOAK=1. Such tests carry the
// ctest label `soak`, and `make soak` runs them so.
namespace quandrel {

inline bool IsSoak() {
  const char* const value = std::getenv("QUANDREL_SOAK");
  return value && std::string_view(value) == "1";
}

/// `short_form` or `long_form`, after the form that runs.
template <class T>
T ByForm(T short_form, T long_form) {
  return IsSoak() ? long_form : short_form;
}

/// QUANDREL_SEED if it is set. Otherwise the short form has `fixed`, and each long run a seed of its own, so that a
/// failure can be repeated with the seed that its message shows.
inline uint64_t TestSeed(uint64_t fixed) {
  if (const char* const value = std::getenv("QUANDREL_SEED")) return std::stoull(value);
  return IsSoak() ? std::random_device()() : fixed;
}

inline std::string SeedTrace(uint64_t seed) { return "QUANDREL_SEED=" + std::to_string(seed); }

}  // namespace quandrel
