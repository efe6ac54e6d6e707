#pragma once
// Whether the test program is built with AddressSanitizer (scripts/sanitize.sh):
// tests of the C library's heap or of running out of memory skip themselves.

namespace tavo::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace tavo::test
