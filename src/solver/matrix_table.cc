#include <cstdlib>

#include "solver/matrix.h"
#include "solver/narrow_values.h"
#include "solver/prefault.h"
#include "solver/status.h"

namespace mxcalc {

matrix_t* mat = nullptr;
int32_t mat_size = 0;
int32_t mat_alloc = 0;

// Index of the first definition of each letter, -1 while undefined: lookups
// stay constant-time however many definitions the table holds.
static int32_t first_by_name[26] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

static void* system_realloc(void* data, size_t bytes) {
  return std::realloc(data, bytes);
}

static void* system_aligned_alloc(size_t alignment, size_t bytes) {
  return std::aligned_alloc(alignment, bytes);
}

void* (*solver_realloc)(void* data, size_t bytes) = system_realloc;
void* (*solver_aligned_alloc)(size_t alignment, size_t bytes) = system_aligned_alloc;

static bool in_range(int64_t count) {
  return count >= 0 && static_cast<uint64_t>(count) <= PTRDIFF_MAX / sizeof(int32_t);
}

int32_t* grow_elements(int32_t* data, int64_t count) {
  if (!in_range(count)) return nullptr;
  size_t bytes = static_cast<size_t>(count > 0 ? count : 1) * sizeof(int32_t);
  return static_cast<int32_t*>(solver_realloc(data, bytes));
}

// From this size on a buffer is given whole huge pages, whose faults cost
// far less per byte than those of small pages (docs/design.md has the
// figures). Below it, rounding up to a huge page would more than double the
// memory.
constexpr size_t huge_buffer_bytes = size_t{1} << 20;

int32_t* allocate_elements(int64_t count) {
  if (!in_range(count)) return nullptr;
  size_t bytes = static_cast<size_t>(count) * sizeof(int32_t);
  if (bytes < huge_buffer_bytes) return grow_elements(nullptr, count);
  // Aligned, and advised before any of it is touched, so that each 2 MiB
  // of it can be one page; only the pages written to are backed.
  bytes = (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
  void* data = solver_aligned_alloc(huge_page_bytes, bytes);
  if (data != nullptr) advise_huge_pages(data, bytes);
  return static_cast<int32_t*>(data);
}

static int grow_table() {
  if (mat_size > INT32_MAX / 2) return status_no_memory;
  int32_t capacity = mat_size == 0 ? 8 : 2 * mat_size;
  void* grown = solver_realloc(mat, static_cast<size_t>(capacity) * sizeof(matrix_t));
  if (grown == nullptr) return status_no_memory;
  mat = static_cast<matrix_t*>(grown);
  mat_alloc = capacity;
  return status_ok;
}

int append_matrix(const matrix_t& m) {
  if (mat_size == mat_alloc && grow_table() != status_ok) {
    std::free(m.data);
    std::free(m.narrow);
    return status_no_memory;
  }
  mat[mat_size] = m;
  int letter = m.name - 'A';
  if (letter >= 0 && letter < 26 && first_by_name[letter] < 0) first_by_name[letter] = mat_size;
  ++mat_size;
  return status_ok;
}

const matrix_t* find_matrix(int name) {
  int letter = name - 'A';
  if (letter < 0 || letter >= 26 || first_by_name[letter] < 0) return nullptr;
  return &mat[first_by_name[letter]];
}

// The buffer grows to twice its bytes, in place or moved whole (a large one
// by remapping its pages, not by copying them), and its values widen within
// it: peak memory is that of the wide values alone.
static int widen(matrix_t& m) {
  int64_t count = element_count(m);
  int32_t* grown = grow_elements(reinterpret_cast<int32_t*>(m.narrow), count);
  if (grown == nullptr) return status_no_memory;
  if (static_cast<size_t>(count) * sizeof(int32_t) >= huge_buffer_bytes) {
    advise_huge_pages(grown, static_cast<size_t>(count) * sizeof(int32_t));
  }
  widen_in_place(grown, count);
  m.data = grown;
  m.narrow = nullptr;
  return status_ok;
}

int find_wide_matrix(int name, const matrix_t** out) {
  int letter = name - 'A';
  if (letter < 0 || letter >= 26 || first_by_name[letter] < 0) return status_invalid;
  matrix_t& m = mat[first_by_name[letter]];
  if (m.narrow != nullptr && widen(m) != status_ok) return status_no_memory;
  *out = &m;
  return status_ok;
}

void release_table() {
  for (int32_t i = 0; i < mat_size; ++i) {
    std::free(mat[i].data);
    std::free(mat[i].narrow);
  }
  std::free(mat);
  mat = nullptr;
  mat_size = 0;
  mat_alloc = 0;
  for (int32_t& index : first_by_name) index = -1;
}

}  // namespace mxcalc
