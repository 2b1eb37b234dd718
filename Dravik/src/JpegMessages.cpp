#include "JpegMessages.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace dravik::detail {

namespace {

thread_local JpegWarnings warnings;

// The library's own emitter prints the first warning and traces by level;
// here warnings are counted and nothing is printed.
void countWarning(j_common_ptr info, int level) {
    if (level >= 0) return;
    ++warnings.all;
    if (info->err->msg_code == JWRN_JPEG_EOF) ++warnings.dataEnded;
    ++info->err->num_warnings;
}

void printNothing(j_common_ptr) {}

} // namespace

JpegWarnings jpegWarningsOnThisThread() { return warnings; }

} // namespace dravik::detail

// The decoder's calls of jpeg_std_error land here (linked with
// --wrap=jpeg_std_error).
extern "C" {
struct jpeg_error_mgr* __real_jpeg_std_error(struct jpeg_error_mgr* err);

struct jpeg_error_mgr* __wrap_jpeg_std_error(struct jpeg_error_mgr* err) {
    struct jpeg_error_mgr* manager = __real_jpeg_std_error(err);
    manager->emit_message = dravik::detail::countWarning;
    manager->output_message = dravik::detail::printNothing;
    return manager;
}
}
