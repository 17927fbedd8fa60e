#pragma once

namespace quandrel {

/// Whether the tests run under a sanitizer, which slows every step down, holds freed memory back on purpose and
/// reserves terabytes of address space for its shadow, so that neither the resident memory nor a limit of the address
/// space means there what it means in a release build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kIsSanitized = true;
#else
inline constexpr bool kIsSanitized = false;
#endif

}  // namespace quandrel
