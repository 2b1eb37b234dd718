#pragma once

// The library is built with hidden visibility; only declarations marked
// LENTICOR_EXPORT are part of its interface.
#if defined(LENTICOR_STATIC_DEFINE)
#define LENTICOR_EXPORT
#else
#define LENTICOR_EXPORT __attribute__((visibility("default")))
#endif
