// Terms are added to the running sum left to right as each one ends; under
// wrap-around this gives the elements of the right-nested sum, and fails for
// exactly the same inputs. The last factor of a term is multiplied straight
// into the sum, which saves a pass over the product. Within a term, factors
// after the first two are taken in pairs where that costs no more
// multiply-adds: A*B*C*D as (A*B)*(C*D), so that more of the products are of
// two stored matrices, whose small values take the faster 16-bit kernel.
// Products are associative under wrap-around too, so the elements are the
// same, and a pair's dimensions are all checked before it is multiplied, so
// the same inputs fail.
#include "solver/evaluator.h"

#include <cstdlib>
#include <cstring>

#include "solver/expression_tokens.h"
#include "solver/kernel_table.h"
#include "solver/kernels.h"
#include "solver/square_sum.h"
#include "solver/status.h"

namespace mxcalc {

namespace {

// An element buffer used again and again: grows, never shrinks, keeps
// nothing on growth.
struct reusable_buffer {
  int32_t* data = nullptr;
  int64_t cap = 0;
};

int reserve(reusable_buffer& buf, int64_t count) {
  if (count <= buf.cap && buf.data != nullptr) return status_ok;
  int32_t* data = allocate_elements(count);
  if (data == nullptr) return status_no_memory;
  std::free(buf.data);
  buf.data = data;
  buf.cap = count;
  return status_ok;
}

size_t size_of(const matrix_t& m) {
  return static_cast<size_t>(element_count(m));
}

// Written so that the compiler does not merge the two compares into one
// 64-bit load of fields just stored separately (a store-forwarding stall on
// every term of a long expression).
bool same_shape(const matrix_t& a, const matrix_t& b) {
  return ((a.rows ^ b.rows) | (a.cols ^ b.cols)) == 0;
}

// Everything the evaluation of one expression keeps.
struct eval_state {
  explicit eval_state(byte_source& source) : in(cursor_of(source)) {}
  ~eval_state() { sync(in); }
  byte_cursor in;
  bool has_sum = false;
  bool sum_owned = false;  // sum.data is sum_buf.data, else a stored matrix
  matrix_t sum{};
  reusable_buffer sum_buf;
  reusable_buffer scratch[2];  // the products of the term in progress, used in turn
  reusable_buffer pair;        // the product of two factors, before it joins them
};

// Frees the buffers; the sum's too unless keep_sum (it has been handed over).
void release(eval_state& ev, bool keep_sum) {
  if (!keep_sum) std::free(ev.sum_buf.data);
  for (reusable_buffer& b : ev.scratch) std::free(b.data);
  std::free(ev.pair.data);
}

// Gives the sum a buffer of its own holding its current value.
int own_sum(eval_state& ev) {
  if (ev.sum_owned) return status_ok;
  if (reserve(ev.sum_buf, element_count(ev.sum)) != status_ok) return status_no_memory;
  std::memcpy(ev.sum_buf.data, ev.sum.data, size_of(ev.sum) * sizeof(int32_t));
  ev.sum.data = ev.sum_buf.data;
  ev.sum_owned = true;
  return status_ok;
}

// Adds a term of one factor, a stored matrix, to the sum. (A term of several
// factors ends in add_product.)
int add_term(eval_state& ev, const matrix_t& term, bool negate) {
  if (!ev.has_sum) {
    ev.has_sum = true;
    ev.sum = term;
    if (!negate) return status_ok;  // read in place until changed
    if (own_sum(ev) != status_ok) return status_no_memory;
    negate_elements(words(ev.sum.data), size_of(ev.sum));
    return status_ok;
  }
  if (!same_shape(ev.sum, term)) return status_invalid;
  if (!ev.sum_owned) {
    if (reserve(ev.sum_buf, element_count(term)) != status_ok) return status_no_memory;
    add_elements(words(ev.sum_buf.data), words(ev.sum.data), words(term.data), size_of(term),
                 negate);
    ev.sum.data = ev.sum_buf.data;
    ev.sum_owned = true;
    return status_ok;
  }
  add_into(words(ev.sum.data), words(term.data), size_of(term), negate);
  return status_ok;
}

// Adds the product left * right, the last of its term, to the sum.
int add_product(eval_state& ev, const matrix_t& left, const matrix_t& right, bool negate) {
  if (left.cols != right.rows) return status_invalid;
  product_mode mode = negate ? product_mode::subtract : product_mode::add;
  if (!ev.has_sum) {
    int64_t count = int64_t{left.rows} * right.cols;
    if (reserve(ev.sum_buf, count) != status_ok) return status_no_memory;
    mode = negate ? product_mode::subtract : product_mode::overwrite;
    if (negate) std::memset(ev.sum_buf.data, 0, static_cast<size_t>(count) * sizeof(int32_t));
    ev.sum = matrix_t{ev.sum_buf.data, right.cols, left.rows, 0};
    ev.has_sum = ev.sum_owned = true;
  } else if (((ev.sum.rows ^ left.rows) | (ev.sum.cols ^ right.cols)) != 0) {
    return status_invalid;  // (see same_shape)
  } else if (own_sum(ev) != status_ok) {
    return status_no_memory;
  }
  multiply_add(words(left.data), words(right.data), words(ev.sum.data),
               static_cast<size_t>(left.rows), static_cast<size_t>(left.cols),
               static_cast<size_t>(right.cols), mode);
  return status_ok;
}

// *left = *left * right, into the scratch buffer that *left does not use.
int multiply_in_term(eval_state& ev, matrix_t* left, int* slot, const matrix_t& right) {
  if (left->cols != right.rows) return status_invalid;
  int target = *slot == 0 ? 1 : 0;
  if (reserve(ev.scratch[target], int64_t{left->rows} * right.cols) != status_ok) {
    return status_no_memory;
  }
  matrix_t product{ev.scratch[target].data, right.cols, left->rows, 0};
  multiply_add(words(left->data), words(right.data), words(product.data),
               static_cast<size_t>(left->rows), static_cast<size_t>(left->cols),
               static_cast<size_t>(right.cols), product_mode::overwrite);
  *left = product;
  *slot = target;
  return status_ok;
}

// Whether left * (x * y) takes no more multiply-adds than (left * x) * y.
bool pair_first(const matrix_t& left, const matrix_t& x, const matrix_t& y) {
  int64_t paired = int64_t{x.rows} * x.cols * y.cols + int64_t{left.rows} * x.rows * y.cols;
  int64_t in_turn = int64_t{left.rows} * left.cols * x.cols + int64_t{left.rows} * x.cols * y.cols;
  return paired <= in_turn;
}

// Multiplies left by x and y, the term's next two factors, into the sum when
// they are its last; x * y, where it comes first, goes to ev.pair.
int join_two(eval_state& ev, matrix_t* left, int* slot, const matrix_t& x, const matrix_t& y,
             bool last, bool negate) {
  if (left->cols != x.rows || x.cols != y.rows) return status_invalid;
  if (!pair_first(*left, x, y)) {
    int status = multiply_in_term(ev, left, slot, x);
    if (status != status_ok) return status;
    return last ? add_product(ev, *left, y, negate) : multiply_in_term(ev, left, slot, y);
  }
  if (reserve(ev.pair, int64_t{x.rows} * y.cols) != status_ok) return status_no_memory;
  matrix_t pair{ev.pair.data, y.cols, x.rows, 0};
  multiply_add(words(x.data), words(y.data), words(pair.data), static_cast<size_t>(x.rows),
               static_cast<size_t>(x.cols), static_cast<size_t>(y.cols), product_mode::overwrite);
  return last ? add_product(ev, *left, pair, negate) : multiply_in_term(ev, left, slot, pair);
}

// Reads one term and adds it to the sum, negated when negate. Returns the code
// that ends it (op_plus, op_minus, OP_END) or a failure. A factor is held
// until the byte after it shows whether it is the term's last; from the third
// on, one more is held, to be joined in a pair with the next.
int eval_product(eval_state& ev, bool negate) {
  // A first term that is one name, not negated, stays as stored, narrow
  // values too: the whole expression may be that name.
  const matrix_t* first;
  int status = load_operand(ev.in, &first, !ev.has_sum && !negate);
  if (status != status_ok) return status;
  matrix_t left = *first;
  int slot = -1;
  const matrix_t* held = nullptr;
  const matrix_t* pending = nullptr;
  for (;;) {
    int code = read_operator(ev.in);
    if (code == status_invalid) return code;
    bool last = code != op_times;
    if (!last && left.narrow != nullptr) {
      if ((status = find_wide_matrix(left.name, &first)) != status_ok) return status;
      left = *first;
    }
    if (held != nullptr) {
      status = join_two(ev, &left, &slot, *held, *pending, last, negate);
      held = nullptr;
    } else if (last) {
      status =
          pending != nullptr ? add_product(ev, left, *pending, negate) : add_term(ev, left, negate);
    } else if (pending != nullptr && slot < 0) {
      status = multiply_in_term(ev, &left, &slot, *pending);  // the first two
    } else {
      held = pending;
    }
    if (status != status_ok) return status;
    if (last) return code;
    if ((status = load_operand(ev.in, &pending)) != status_ok) return status;
  }
}

// The sum before its second term: a stored matrix read in place is widened
// if it is narrow.
int widen_sum(eval_state& ev) {
  if (ev.sum.narrow == nullptr) return status_ok;
  const matrix_t* stored;
  int status = find_wide_matrix(ev.sum.name, &stored);
  if (status == status_ok) ev.sum = *stored;
  return status;
}

}  // namespace

void release_value(eval_value& v) {
  if (v.owned) std::free(v.value.data);
  v = eval_value{};
}

int eval_sum(byte_source& in, eval_value* out) {
  if (int n = uniform_square_size(); n > 0 && kernels().eval_square_sum != nullptr) {
    byte_cursor at = cursor_of(in);
    int32_t* values = nullptr;
    int status = kernels().eval_square_sum(at, n, &values);
    sync(at);
    if (status != status_ok) return status;
    out->value = matrix_t{values, n, n, 0};
    out->owned = true;
    return status_ok;
  }
  eval_state ev(in);
  int code = eval_product(ev, false);
  while (code == op_plus || code == op_minus) {
    bool negate = code == op_minus;
    int status = widen_sum(ev);
    code = status != status_ok ? status : eval_product(ev, negate);
  }
  if (code != OP_END) {
    release(ev, false);
    return code;
  }
  out->value = ev.sum;
  out->owned = ev.sum_owned;
  release(ev, ev.sum_owned);
  return status_ok;
}

}  // namespace mxcalc
