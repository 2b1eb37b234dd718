#pragma once

// The library is built with hidden visibility; only declarations marked
// RENDER_EXPORT are part of its interface.
#if defined(RENDER_STATIC_DEFINE)
#define RENDER_EXPORT
#else
#define RENDER_EXPORT __attribute__((visibility("default")))
#endif
