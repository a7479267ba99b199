#include "solver/square_sum.h"
#include "solver/isa/target.h"

#include "solver/expression_tokens.h"
#include "solver/isa/lanes.h"
#include "solver/isa/variants.h"
#include "solver/matrix.h"
#include "solver/status.h"

// On x86-64 only with AVX2: the baseline has no 32-bit vector multiply.
// Elsewhere (arm64 NEON) the same code at the baseline.
#if MXCALC_X86_VARIANTS
#define MXCALC_SQUARE_TARGET MXCALC_AVX2_TARGET
#define MXCALC_SQUARE_SUM 1
#elif !MXCALC_X86_64 && MXCALC_VECTOR_EXTENSIONS
#define MXCALC_SQUARE_TARGET
#define MXCALC_SQUARE_SUM 1
#else
#define MXCALC_SQUARE_SUM 0
#endif

namespace mxcalc {

#if MXCALC_SQUARE_SUM

namespace {

// A 4 x 4 matrix: rows 0 and 1 in the first register, 2 and 3 in the second.
struct square4 {
  lanes8 rows01, rows23;
};

// A right factor: row k in both halves of row[k].
struct doubled_rows {
  lanes8 row[4];
};

#define MXCALC_SQUARE_INLINE inline __attribute__((always_inline))

// Element k of each row, in every lane of that row's half.
template <int k>
MXCALC_SQUARE_INLINE lanes8 spread(lanes8 rows) {
  return __builtin_shufflevector(rows, rows, k, k, k, k, 4 + k, 4 + k, 4 + k, 4 + k);
}

MXCALC_SQUARE_INLINE lanes8 times_rows(lanes8 rows, const doubled_rows& x) {
  return spread<0>(rows) * x.row[0] + spread<1>(rows) * x.row[1] + spread<2>(rows) * x.row[2] +
         spread<3>(rows) * x.row[3];
}

// The right factors by letter, zero-padded; filled for the defined names.
doubled_rows factors[26];
// The defined names' factors by byte, null for every other byte.
const doubled_rows* factor_of_byte[256];

void pad_factors(int n) {
  for (const doubled_rows*& x : factor_of_byte) x = nullptr;
  for (int letter = 0; letter < 26; ++letter) {
    const matrix_t* m = find_matrix('A' + letter);
    doubled_rows& x = factors[letter];
    x = doubled_rows{};
    if (m == nullptr) continue;
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < n; ++j) {
        x.row[k][j] = x.row[k][4 + j] = static_cast<uint32_t>(m->data[k * n + j]);
      }
    }
    factor_of_byte['A' + letter] = &x;
  }
}

// The sum, and the left factor of the next product: the term so far, or,
// when the next factor starts a term, the identity, negated if the term is
// subtracted: so the term comes out with its sign.
struct square_state {
  square4 left, total;
};

constexpr square4 identity{lanes8{1, 0, 0, 0, 0, 1, 0, 0}, lanes8{0, 0, 1, 0, 0, 0, 0, 1}};
constexpr square4 negated_identity{lanes8{} - identity.rows01, lanes8{} - identity.rows23};

// What the operator after a factor does, as masks: whether it ends the term
// (ends, and keep its complement), and where it does, the start of the next.
struct operator_masks {
  lanes8 ends, keep;
  square4 start;
};

constexpr operator_masks masks_for(bool ends, bool minus) {
  lanes8 all = lanes8{} - 1;
  return {ends ? all : lanes8{}, ends ? lanes8{} : all,
          !ends   ? square4{}
          : minus ? negated_identity
                  : identity};
}

// By operator index: none, "*", "+", "-", the end of the expression.
enum { no_operator, times_index, plus_index, minus_index, end_index };
constexpr operator_masks operator_effects[] = {masks_for(false, false), masks_for(false, false),
                                               masks_for(true, false), masks_for(true, true),
                                               masks_for(true, false)};

// The operator indexes by byte, no_operator for any other byte.
constexpr auto operator_indexes = [] {
  struct {
    unsigned char index[256];
  } table{};
  table.index[static_cast<unsigned char>('*')] = times_index;
  table.index[static_cast<unsigned char>('+')] = plus_index;
  table.index[static_cast<unsigned char>('-')] = minus_index;
  return table;
}();

// The index of a code from read_operator (whose codes are the bytes themselves).
int operator_index(int code) {
  return code == OP_END ? int{end_index} : operator_indexes.index[code];
}

// Multiplies a factor into the term; when the operator after it ends the
// term, adds the term to the sum and starts the next from the (signed)
// identity. All by masks: no branch on where terms end.
MXCALC_SQUARE_INLINE void take_factor(square_state& st, const doubled_rows& x,
                                      const operator_masks& op) {
  lanes8 term01 = times_rows(st.left.rows01, x);
  lanes8 term23 = times_rows(st.left.rows23, x);
  st.total.rows01 += term01 & op.ends;
  st.total.rows23 += term23 & op.ends;
  st.left.rows01 = (term01 & op.keep) | op.start.rows01;
  st.left.rows23 = (term23 & op.keep) | op.start.rows23;
}

// Names and their operators side by side in [cur, end), read without a call,
// so that the state stays in registers. Returns where it stopped: before
// anything else (blanks, an undefined name, the window's last byte). Keeps
// in step with load_operand and read_operator, which read everything else.
MXCALC_SQUARE_TARGET __attribute__((noinline)) const unsigned char* take_plain_factors(
    const unsigned char* cur, const unsigned char* end, square_state& state) {
  square_state st = state;
  while (end - cur >= 2) {
    const doubled_rows* x = factor_of_byte[cur[0]];
    int op = operator_indexes.index[cur[1]];
    if (x == nullptr || op == no_operator) break;
    cur += 2;
    take_factor(st, *x, operator_effects[op]);
  }
  state = st;
  return cur;
}

MXCALC_SQUARE_TARGET int square_sum(byte_cursor& in, square4* sum) {
  square_state st{identity, square4{}};
  for (;;) {
    in.cur = take_plain_factors(in.cur, in.end, st);
    const matrix_t* m;
    if (load_operand(in, &m) != status_ok) return status_invalid;
    int code = read_operator(in);
    if (code == status_invalid) return status_invalid;
    take_factor(st, *factor_of_byte[static_cast<unsigned char>(m->name)],
                operator_effects[operator_index(code)]);
    if (code == OP_END) break;
  }
  *sum = st.total;
  return status_ok;
}

}  // namespace

int uniform_square_size() {
  int n = 0;
  for (int letter = 0; letter < 26; ++letter) {
    const matrix_t* m = find_matrix('A' + letter);
    if (m == nullptr) continue;
    if (m->rows != m->cols || m->rows < 1 || m->rows > 4 || (n != 0 && m->rows != n)) return 0;
    if (m->narrow != nullptr) return 0;  // the evaluator widens it first
    n = m->rows;
  }
  return n;
}

MXCALC_SQUARE_TARGET int eval_square_sum_vector(byte_cursor& in, int n, int32_t** out) {
  pad_factors(n);
  square4 sum;
  if (square_sum(in, &sum) != status_ok) return status_invalid;
  int32_t* values = allocate_elements(int64_t{n} * n);
  if (values == nullptr) return status_no_memory;
  for (int i = 0; i < n; ++i) {
    const lanes8& rows = i < 2 ? sum.rows01 : sum.rows23;
    for (int j = 0; j < n; ++j) values[i * n + j] = static_cast<int32_t>(rows[(i % 2) * 4 + j]);
  }
  *out = values;
  return status_ok;
}

#else

int uniform_square_size() {
  return 0;
}

#endif

square_sum_function portable_square_sum() {
#if MXCALC_SQUARE_SUM && !MXCALC_X86_VARIANTS
  return eval_square_sum_vector;
#else
  return nullptr;
#endif
}

}  // namespace mxcalc
