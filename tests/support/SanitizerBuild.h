// BKW_UNDER_SANITIZER is defined in a build with AddressSanitizer, which reserves terabytes of
// shadow memory: a test that runs under an address-space limit cannot run there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define BKW_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BKW_UNDER_SANITIZER 1
#endif
#endif
