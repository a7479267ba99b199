// The strongest peer this project could build for whole-process comparisons
// in bench/compare.sh, written the plain way with the usual fast techniques
// and none of mxcalc's code: standard input read in 128 KiB blocks by a
// hand-written reader that keeps only the block at hand, products as
// cache-blocked i-k-j loops the compiler vectorises for this machine, and
// output through to_chars into 128 KiB blocks. Definitions (the first of a
// name wins), an empty line, then the expression, evaluated left to right
// with "*" first; arithmetic wraps (unsigned). It handles valid input only:
// it is a measuring stick, not a second implementation of the error rules.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t block = size_t{1} << 17;

// Elements in a buffer that grows by realloc, which moves large blocks
// without copying them and so never holds the old and the new at once.
struct values {
  uint32_t* p = nullptr;
  size_t n = 0, cap = 0;
  values() = default;
  values(const values& o) { *this = o; }
  values& operator=(const values& o) {
    if (this != &o) {
      resize(o.n);
      if (o.n) std::memcpy(p, o.p, o.n * sizeof *p);
    }
    return *this;
  }
  ~values() { std::free(p); }
  void reserve(size_t want) {
    if (want <= cap) return;
    cap = std::max(want, cap * 2 + 16);
    p = static_cast<uint32_t*>(std::realloc(p, cap * sizeof *p));
    if (p == nullptr) std::abort();
  }
  void resize(size_t size) {
    reserve(size);
    n = size;
  }
  void push_back(uint32_t x) {
    if (n == cap) reserve(n + 1);
    p[n++] = x;
  }
  void clear() { n = 0; }
  size_t size() const { return n; }
  uint32_t* data() { return p; }
  const uint32_t* data() const { return p; }
  uint32_t& operator[](size_t i) { return p[i]; }
  const uint32_t& operator[](size_t i) const { return p[i]; }
  void swap(values& o) {
    std::swap(p, o.p);
    std::swap(n, o.n);
    std::swap(cap, o.cap);
  }
};

struct matrix {
  long rows = 0, cols = 0;
  values v;
};

void swap(matrix& a, matrix& b) {
  std::swap(a.rows, b.rows);
  std::swap(a.cols, b.cols);
  a.v.swap(b.v);
}

// Standard input, a block at a time.
struct reader {
  std::vector<char> buffer = std::vector<char>(block);
  size_t at = 0, end = 0;
  bool done = false;
  char peek() {
    if (at == end && !done) {
      ssize_t n = read(0, buffer.data(), block);
      at = 0;
      end = n > 0 ? static_cast<size_t>(n) : 0;
      done = n <= 0;
    }
    return at < end ? buffer[at] : '\0';
  }
  char take() {
    char c = peek();
    ++at;
    return c;
  }
};

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads "[v v; v v]" after the name and '='; leaves the reader past "]".
void read_matrix(reader& in, matrix* m) {
  m->v.clear();
  m->rows = 0;
  m->cols = -1;
  while (in.take() != '[') {
  }
  long count = 0;
  for (;;) {
    char c = in.peek();
    if (blank(c)) {
      ++in.at;
      continue;
    }
    if (c == ';' || c == ']') {
      ++in.at;
      if (m->cols < 0) m->cols = count;
      m->rows += count > 0;
      count = 0;
      if (c == ']') break;
      continue;
    }
    bool negative = c == '-';
    if (c == '-' || c == '+') ++in.at;
    uint32_t value = 0;
    // Away from the block's end the digits are read without a check each.
    const char* p = in.buffer.data() + in.at;
    if (in.end - in.at > 24) {
      const char* start = p;
      while (static_cast<unsigned>(*p - '0') < 10 && p - start < 20) {
        value = value * 10 + static_cast<uint32_t>(*p++ - '0');
      }
      in.at += static_cast<size_t>(p - start);
    }
    for (char d; static_cast<unsigned>((d = in.peek()) - '0') < 10; ++in.at) {
      value = value * 10 + static_cast<uint32_t>(d - '0');
    }
    m->v.push_back(negative ? 0u - value : value);
    ++count;
  }
  if (m->cols < 0) m->cols = 0;
}

// c = a * b, blocked over the inner dimension so that b's rows stay in cache.
void multiply(const matrix& a, const matrix& b, matrix* c) {
  c->rows = a.rows;
  c->cols = b.cols;
  c->v.resize(static_cast<size_t>(a.rows * b.cols));
  std::memset(c->v.data(), 0, c->v.size() * sizeof(uint32_t));
  const long n = b.cols;
  if (n == 4 && a.cols == 4) {  // the many small products of long expressions
    for (long i = 0; i < a.rows; ++i) {
      uint32_t r[4] = {0, 0, 0, 0};
      for (long k = 0; k < 4; ++k) {
        uint32_t x = a.v[static_cast<size_t>(i * 4 + k)];
        for (long j = 0; j < 4; ++j) r[j] += x * b.v[static_cast<size_t>(k * 4 + j)];
      }
      std::memcpy(c->v.data() + i * 4, r, sizeof r);
    }
    return;
  }
  constexpr long kb = 64;
  for (long k0 = 0; k0 < a.cols; k0 += kb) {
    long k1 = std::min(a.cols, k0 + kb);
    for (long i = 0; i < a.rows; ++i) {
      uint32_t* __restrict row = c->v.data() + i * n;
      for (long k = k0; k < k1; ++k) {
        const uint32_t x = a.v[static_cast<size_t>(i * a.cols + k)];
        const uint32_t* __restrict brow = b.v.data() + k * n;
        for (long j = 0; j < n; ++j) row[j] += x * brow[j];
      }
    }
  }
}

struct writer {
  std::vector<char> buffer = std::vector<char>(block + 64);
  size_t used = 0;
  void flush() {
    for (size_t at = 0; at < used;) {
      ssize_t n = write(1, buffer.data() + at, used - at);
      if (n <= 0) return;
      at += static_cast<size_t>(n);
    }
    used = 0;
  }
  // A number and the separator after it, with room checked once.
  void number(uint32_t v, char after) {
    if (used > block) flush();
    char* start = buffer.data() + used;
    char* end = std::to_chars(start, start + 12, static_cast<int32_t>(v)).ptr;
    *end++ = after;
    used += static_cast<size_t>(end - start);
  }
  void text(const char* s) {
    if (used > block) flush();
    size_t n = std::strlen(s);
    std::memcpy(buffer.data() + used, s, n);
    used += n;
  }
};

void print(const matrix& m) {
  writer out;
  out.text("[");
  for (long r = 0; r < m.rows; ++r) {
    const uint32_t* row = m.v.data() + r * m.cols;
    for (long c = 0; c + 1 < m.cols; ++c) out.number(row[c], ' ');
    if (m.cols > 0) out.number(row[m.cols - 1], r + 1 < m.rows ? ';' : ']');
    if (r + 1 < m.rows) out.text(" ");
  }
  if (m.rows == 0) out.text("]");
  out.text("\n");
  out.flush();
}

}  // namespace

int main() {
  reader in;
  std::vector<matrix> table(26);
  std::vector<bool> defined(26, false);
  matrix scratch;
  for (;;) {
    while (in.peek() == ' ' || in.peek() == '\t') ++in.at;
    if (in.peek() == '\n' || in.peek() == '\0') break;
    int name = in.take() - 'A';
    read_matrix(in, defined[name] ? &scratch : &table[name]);
    defined[name] = true;
    while (in.take() != '\n') {
    }
  }
  ++in.at;
  auto next = [&in] {
    while (blank(in.peek())) ++in.at;
    return in.peek();
  };
  // A term or the sum is a stored matrix until it must change.
  matrix sum, term, product;
  const matrix* sum_is = nullptr;
  bool have_sum = false, negate = false;
  for (;;) {
    next();
    const matrix* term_is = &table[in.take() - 'A'];
    while (next() == '*') {
      ++in.at;
      next();
      multiply(*term_is, table[in.take() - 'A'], &product);
      swap(term, product);
      term_is = &term;
    }
    if (!have_sum) {
      if (negate) {
        sum = *term_is;
        for (size_t i = 0; i < sum.v.size(); ++i) sum.v[i] = 0u - sum.v[i];
        sum_is = &sum;
      } else if (term_is == &term) {
        swap(sum, term);
        sum_is = &sum;
      } else {
        sum_is = term_is;
      }
      have_sum = true;
    } else {
      if (sum_is != &sum) {
        sum = *sum_is;
        sum_is = &sum;
      }
      if (negate) {
        for (size_t i = 0; i < sum.v.size(); ++i) sum.v[i] -= term_is->v[i];
      } else {
        for (size_t i = 0; i < sum.v.size(); ++i) sum.v[i] += term_is->v[i];
      }
    }
    char op = next();
    if (op != '+' && op != '-') break;
    ++in.at;
    negate = op == '-';
  }
  print(*sum_is);
}
