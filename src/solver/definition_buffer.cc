#include "solver/definition_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "solver/kernel_table.h"
#include "solver/matrix.h"
#include "solver/narrow_values.h"
#include "solver/prefault.h"
#include "solver/status.h"

namespace mxcalc {

namespace {

narrow_settings narrow_from = default_narrow_settings;

// The pages of a matrix's values are mapped ahead of them in one call for
// many pages, cheaper than a page fault for each: a quarter mebibyte at a
// time from four mebibytes on, a sixteenth below, down to a buffer of a
// quarter mebibyte. No further
// ahead, so that peak memory grows by no more than that, or by one huge page
// where they are huge; smaller buffers, often many, fault their few pages in.
constexpr int64_t map_ahead_values = (256 << 10) / sizeof(int32_t);
constexpr int64_t large_values = 16 * map_ahead_values;
constexpr int64_t medium_map_ahead_values = map_ahead_values / 4;

// Grows a definition's buffer to count elements of element_bytes each,
// advised to take huge pages from four mebibytes on, after every move: a
// large definition's page faults then come in huge pages. nullptr, with data
// untouched, when that cannot be had.
void* regrow(void* data, int64_t count, size_t element_bytes) {
  if (count < 0 || static_cast<uint64_t>(count) > PTRDIFF_MAX / element_bytes) return nullptr;
  size_t bytes = static_cast<size_t>(count) * element_bytes;
  void* grown = solver_realloc(data, bytes);
  if (grown != nullptr && bytes >= large_values * sizeof(int32_t)) advise_huge_pages(grown, bytes);
  return grown;
}

void map_ahead(definition_values& buf) {
  if (buf.cap < map_ahead_values) return;
  int64_t step = buf.cap < large_values ? medium_map_ahead_values : map_ahead_values;
  if (buf.size + step / 2 < buf.mapped) return;
  int64_t from = std::max(buf.mapped, buf.size);
  int64_t to = std::min(buf.cap, from + step);
  prefault_for_writing(buf.data + from, static_cast<size_t>(to - from) * sizeof(int32_t));
  buf.mapped = to;
}

// The wide values move to the first half of their own buffer, which then
// holds twice as many. The staging area is allocated then, so that no run
// without such a definition has its pages.
int become_narrow(definition_values& buf) {
  int64_t staged = std::clamp<int64_t>(narrow_from.staged_values, 1, max_staged_values);
  void* staging = regrow(nullptr, staged, sizeof(int32_t));
  if (staging == nullptr) return status_no_memory;
  narrow_in_place(buf.data, buf.size);
  buf.narrow = reinterpret_cast<int16_t*>(buf.data);
  buf.narrow_size = buf.size;
  buf.narrow_cap = 2 * buf.cap;
  buf.data = static_cast<int32_t*>(staging);
  buf.size = 0;
  buf.cap = staged;
  buf.mapped = 0;
  return status_ok;
}

// The narrow values widen in their buffer, grown to twice its bytes (or four
// times, when the staged values do not fit in that, or to just what they
// all need, when a staging area larger than the narrow buffer's room does
// not fit in that either), and the staged ones follow them.
int become_wide(definition_values& buf) {
  int64_t total = values_read(buf);
  int64_t cap = std::max(buf.narrow_cap < total ? 2 * buf.narrow_cap : buf.narrow_cap, total);
  auto* wide = static_cast<int32_t*>(regrow(buf.narrow, cap, sizeof(int32_t)));
  if (wide == nullptr) return status_no_memory;
  widen_in_place(wide, buf.narrow_size);
  std::memcpy(wide + buf.narrow_size, buf.data, static_cast<size_t>(buf.size) * sizeof(int32_t));
  std::free(buf.data);  // the staging area
  buf.narrow = nullptr;
  buf.narrow_size = 0;
  buf.data = wide;
  buf.size = total;
  buf.cap = cap;
  buf.mapped = total;
  return status_ok;
}

}  // namespace

int64_t values_read(const definition_values& buf) {
  return buf.narrow_size + buf.size;
}

void release(definition_values& buf) {
  std::free(buf.data);
  std::free(buf.narrow);
  buf.data = nullptr;
  buf.narrow = nullptr;
}

// Moves the staged values on to the narrow ones, or all to wide ones.
int unstage(definition_values& buf) {
  if (buf.narrow == nullptr || buf.size == 0) return status_ok;
  if (buf.narrow_cap - buf.narrow_size < buf.size) {
    // Doubled, or as large as the staged values need where the staging area
    // is larger than the room that doubling gives.
    int64_t cap = std::max(2 * buf.narrow_cap, buf.narrow_size + buf.size);
    void* grown = regrow(buf.narrow, cap, sizeof(int16_t));
    if (grown == nullptr) return status_no_memory;
    buf.narrow = static_cast<int16_t*>(grown);
    buf.narrow_cap = cap;
  }
  if (!narrow_values(buf.data, buf.size, buf.narrow + buf.narrow_size)) return become_wide(buf);
  buf.narrow_size += buf.size;
  buf.size = 0;
  return status_ok;
}

// A full buffer doubles; one that would reach narrow_from.values, with
// values that all fit in 16 bits, narrows them instead, which doubles its
// room without growing.
int grow(definition_values& buf) {
  if (buf.cap > 0 && 2 * buf.cap >= narrow_from.values &&
      kernels().fits_in_16_bits(reinterpret_cast<const uint32_t*>(buf.data),
                                static_cast<size_t>(buf.size))) {
    return become_narrow(buf);
  }
  int64_t cap = buf.cap == 0 ? 8 : 2 * buf.cap;
  void* grown = regrow(buf.data, cap, sizeof(int32_t));
  if (grown == nullptr) return status_no_memory;
  buf.data = static_cast<int32_t*>(grown);
  buf.cap = cap;
  return status_ok;
}

int make_room(definition_values& buf) {
  if (buf.narrow != nullptr) return buf.size == buf.cap ? unstage(buf) : status_ok;
  map_ahead(buf);
  return buf.size == buf.cap ? grow(buf) : status_ok;
}

void set_narrow_settings(narrow_settings settings) {
  narrow_from = settings;
}

}  // namespace mxcalc
