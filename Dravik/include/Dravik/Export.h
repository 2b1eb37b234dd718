#pragma once

// The library is built with hidden visibility; only declarations marked
// DRAVIK_EXPORT are part of its interface.
#if defined(DRAVIK_STATIC_DEFINE)
#define DRAVIK_EXPORT
#else
#define DRAVIK_EXPORT __attribute__((visibility("default")))
#endif
