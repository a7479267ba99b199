// Pages mapped ahead of the writes that will touch them: one system call for
// many pages instead of a page fault for each, where the system offers it.
#pragma once

#include <cstddef>

namespace mxcalc {

// Asks the system to map the whole pages of [p, p + bytes) for writing now.
// Linux (5.14 on) does it with MADV_POPULATE_WRITE; elsewhere, or where the
// system refuses, nothing happens and the writes fault the pages in as
// usual. Returns whether the pages were mapped. The contents do not change.
bool prefault_for_writing(void* p, size_t bytes);

}  // namespace mxcalc
