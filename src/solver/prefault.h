// Pages mapped ahead of the writes that will touch them, and in large pieces:
// one system call or one fault for many pages instead of a fault for each,
// where the system offers it.
#pragma once

#include <cstddef>

namespace mxcalc {

// Asks the system to map the whole pages of [p, p + bytes) for writing now.
// Linux (5.14 on) does it with MADV_POPULATE_WRITE; elsewhere, or where the
// system refuses, nothing happens and the writes fault the pages in as
// usual. Returns whether the pages were mapped. The contents do not change.
bool prefault_for_writing(void* p, size_t bytes);

// Asks the system to back the pages holding [p, p + bytes) with huge pages
// (Linux: MADV_HUGEPAGE), so that a large buffer takes one page fault for 2
// MiB instead of one for each 4 KiB; the pages around the range that hold
// none of it are advised too. Elsewhere, or where the system refuses,
// nothing happens. Returns whether the advice was taken. Only pages written
// to are backed, so the memory used grows by less than one huge page.
bool advise_huge_pages(void* p, size_t bytes);

// The huge page of x86-64, and of arm64 with 4 KiB pages; where the system's
// differ, memory aligned to it is still valid, only not backed so.
inline constexpr size_t huge_page_bytes = size_t{2} << 20;

}  // namespace mxcalc
