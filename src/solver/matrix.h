// An integer matrix and the table of every definition read so far, in input
// order. The first definition of a name wins a lookup.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mxcalc {

// Invariants: cols and rows are both 0 or both >= 1; data holds at least
// rows * cols elements, row-major (element (r, c) at r * cols + c), and is
// never null, except in a stored matrix whose values narrow holds instead.
// Whoever holds the record owns data and narrow and frees them with std::free.
struct matrix_t {
  int32_t* data;
  int32_t cols;
  int32_t rows;
  char name;
  // A large definition whose values all fit in 16 bits keeps them here, in
  // the same order, until find_wide_matrix widens them into data.
  int16_t* narrow = nullptr;
};

inline int64_t element_count(const matrix_t& m) {
  return int64_t{m.rows} * m.cols;
}

// Allocates room for count elements (at least one, so data is never null);
// nullptr when the memory cannot be had or count is out of range. Room of a
// mebibyte or more is aligned to, and backed by, huge pages where the system
// has them.
int32_t* allocate_elements(int64_t count);

// Moves data (null, or from allocate_elements) to room for count elements;
// nullptr, with data untouched, when that cannot be had.
int32_t* grow_elements(int32_t* data, int64_t count);

// Every buffer of the solver is allocated and grown through these,
// std::realloc and std::aligned_alloc (large buffers of a known size) unless
// a test puts in ones that fail when it chooses.
extern void* (*solver_realloc)(void* data, size_t bytes);
extern void* (*solver_aligned_alloc)(size_t alignment, size_t bytes);

// The table: entries in definition order, capacity 0, 8, 16, 32, ...
extern matrix_t* mat;
extern int32_t mat_size;
extern int32_t mat_alloc;

// Appends m and takes over its buffer. Returns 0, or status_no_memory (the
// buffer is then freed).
int append_matrix(const matrix_t& m);

// The first entry named name, or nullptr. Its values may be narrow.
const matrix_t* find_matrix(int name);

// The first entry named name, its values in data: narrow ones are widened in
// place first, once. Returns 0 and sets *out; status_invalid when nothing has
// that name; status_no_memory when the room cannot be had (the entry stays
// narrow).
int find_wide_matrix(int name, const matrix_t** out);

// Frees every entry's buffer and the array; the table is empty again.
void release_table();

}  // namespace mxcalc
