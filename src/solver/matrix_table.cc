#include <cstdlib>

#include "solver/matrix.h"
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

void* (*solver_realloc)(void* data, size_t bytes) = system_realloc;

int32_t* grow_elements(int32_t* data, int64_t count) {
  if (count < 0 || static_cast<uint64_t>(count) > PTRDIFF_MAX / sizeof(int32_t)) return nullptr;
  size_t bytes = static_cast<size_t>(count > 0 ? count : 1) * sizeof(int32_t);
  return static_cast<int32_t*>(solver_realloc(data, bytes));
}

int32_t* allocate_elements(int64_t count) {
  return grow_elements(nullptr, count);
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

void release_table() {
  for (int32_t i = 0; i < mat_size; ++i) std::free(mat[i].data);
  std::free(mat);
  mat = nullptr;
  mat_size = 0;
  mat_alloc = 0;
  for (int32_t& index : first_by_name) index = -1;
}

}  // namespace mxcalc
