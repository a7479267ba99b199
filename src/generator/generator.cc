// Shapes are chosen so that the expression has a result: the first matrix fixes
// the base shape, a "+" or "-" operand has that shape and a "*" operand is
// square with the base's columns. A new matrix has a 1 in 20 chance of random
// dimensions instead.
#include "generator/generator.h"

namespace mxcalc {

namespace {

constexpr int max_steps = 11;
constexpr int max_mats = max_steps + 1;
// The names: A to Y (Z never names a matrix).
constexpr int name_count = 25;
// Names and operators alternate: 2 * max_steps + 1 = 23 bytes at most, in a
// zeroed buffer of 42.
constexpr int expr_capacity = 42;
static_assert(2 * max_steps + 1 <= expr_capacity);

struct instance {
  char letters[name_count];
  int row_counts[max_mats];
  int col_counts[max_mats];
  int n_mats = 0;
  char expr[expr_capacity] = {};
  int expr_len = 0;
};

struct step_need {
  char op;
  int want_rows;
  int want_cols;
};

step_need choose_operator(draw_source& draws, int base_rows, int base_cols) {
  switch (draw_mod(draws, 3)) {
    case 0:
      return {'*', base_cols, base_cols};
    case 1:
      return {'+', base_rows, base_cols};
    default:
      return {'-', base_rows, base_cols};
  }
}

// Returns the matrix number of the last matching entry in shuffled order, or
// -1. Takes n_mats draws whatever it finds.
int search_reuse(instance& inst, const step_need& need, draw_source& draws) {
  int order[max_mats];
  for (int i = 0; i < inst.n_mats; ++i) order[i] = i;
  shuffle(inst.n_mats, order, draws);
  int match = -1;
  for (int k = 0; k < inst.n_mats; ++k) {
    int i = order[k];
    if (inst.row_counts[i] == need.want_rows && inst.col_counts[i] == need.want_cols) match = i;
  }
  return match;
}

void introduce_matrix(instance& inst, int rows, int cols, draw_source& draws, output_sink& out) {
  char name = inst.letters[inst.n_mats];
  inst.expr[inst.expr_len++] = name;
  print_matrix(name, rows, cols, draws, out);
  inst.row_counts[inst.n_mats] = rows;
  inst.col_counts[inst.n_mats] = cols;
  ++inst.n_mats;
}

void run_step(instance& inst, int base_rows, int base_cols, draw_source& draws, output_sink& out) {
  step_need need = choose_operator(draws, base_rows, base_cols);
  bool search = inst.n_mats >= 2 && draw_mod(draws, 100) <= 9;
  if (search) {
    int match = search_reuse(inst, need, draws);
    if (match >= 0) {
      inst.expr[inst.expr_len++] = need.op;
      inst.expr[inst.expr_len++] = inst.letters[match];
      return;
    }
  }
  inst.expr[inst.expr_len++] = need.op;
  int rows = need.want_rows;
  int cols = need.want_cols;
  if (draw_mod(draws, 20) == 0) {
    rows = draw_mod(draws, 10) + 1;  // rows are drawn before columns
    cols = draw_mod(draws, 10) + 1;
  }
  introduce_matrix(inst, rows, cols, draws, out);
}

}  // namespace

void generate_bonus(draw_source& draws, output_sink& out) {
  instance inst;
  for (int i = 0; i < name_count; ++i) inst.letters[i] = static_cast<char>('A' + i);
  shuffle_char(name_count, inst.letters, draws);
  int n_steps = draw_mod(draws, 10) + 2;
  int base_rows = draw_mod(draws, 10) + 1;
  int base_cols = draw_mod(draws, 10) + 1;
  introduce_matrix(inst, base_rows, base_cols, draws, out);
  for (int step = 1; step <= n_steps; ++step) run_step(inst, base_rows, base_cols, draws, out);
  sink_put(out, '\n');
  sink_write(out, inst.expr, static_cast<size_t>(inst.expr_len));
  sink_put(out, '\n');
}

}  // namespace mxcalc
