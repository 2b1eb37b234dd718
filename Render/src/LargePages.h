#pragma once
// Picture-sized buffers backed by large pages where the system gives them only
// when asked (Linux's transparent huge pages in "madvise" mode). Touching a
// 100 MB picture 4 KiB page by page costs a fault each: in a virtual machine
// that took as long as demosaicking the picture.

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace render {

// `values` resized to `count` zeros; when that needs new memory of several
// large pages, the system is asked to back it with them before it is touched.
template <class T>
void resizeOnLargePages(std::vector<T>& values, std::size_t count) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    if (count > values.capacity() && count * sizeof(T) >= 4 * kLargePage) {
        std::vector<T>().swap(values);
        values.reserve(count);
        // Only whole large pages inside the buffer; the advice is a hint; no harm if refused.
        const auto start = reinterpret_cast<std::uintptr_t>(values.data());
        const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
        const std::uintptr_t last = (start + count * sizeof(T)) & ~(kLargePage - 1);
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    values.assign(count, T{});
}

}  // namespace render
