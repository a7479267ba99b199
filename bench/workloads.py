#!/usr/bin/env python3
"""Writes the whole-process workloads of bench/compare.sh into a folder.

Seeded, so every run writes the same files:
  parse    one 3000x3000 matrix of small values, expression A (parse and print)
  wide     one 2000x2000 matrix over the whole int32 range, expression A
  product  two 1000x1000 matrices, A*B
  chains   26 matrices of 300x300, 60 operands in chains joined by + and -
  terms    1,000,000 terms over 4x4 matrices
  defs     200,000 3x3 definitions, names repeating (the first wins)
  wrapping two 600x600 full-range matrices, A*B-A
"""
import random
import string
import sys


def matrix(rng, name, rows, cols, low, high):
    body = "; ".join(" ".join(str(rng.randint(low, high)) for _ in range(cols)) for _ in range(rows))
    return f"{name}=[{body}]\n"


def write(path, parts):
    with open(path, "w") as f:
        f.writelines(parts)


def main(folder):
    rng = random.Random(2026)
    full = (-(2**31), 2**31 - 1)
    write(f"{folder}/parse.in", [matrix(rng, "A", 3000, 3000, -999, 999), "\nA\n"])
    write(f"{folder}/wide.in", [matrix(rng, "A", 2000, 2000, *full), "\nA\n"])
    write(f"{folder}/product.in",
          [matrix(rng, n, 1000, 1000, -50, 50) for n in "AB"] + ["\nA*B\n"])
    names = string.ascii_uppercase
    chain = []
    for i in range(20):
        chain.append(("+" if i % 2 else "-") if i else "")
        chain.append("*".join(rng.choice(names) for _ in range(3)))
    write(f"{folder}/chains.in",
          [matrix(rng, n, 300, 300, -9, 9) for n in names] + ["\n", "".join(chain), "\n"])
    terms = [matrix(rng, n, 4, 4, -9, 9) for n in "ABCD"] + ["\n"]
    ops = "+-"
    expr = ["A"]
    for _ in range(999999):
        factors = "*".join(rng.choice("ABCD") for _ in range(rng.randint(1, 3)))
        expr.append(rng.choice(ops) + factors)
    write(f"{folder}/terms.in", terms + ["".join(expr), "\n"])
    write(f"{folder}/defs.in",
          [matrix(rng, rng.choice(names), 3, 3, -99, 99) for _ in range(200000)] + ["\nA+B\n"])
    write(f"{folder}/wrapping.in",
          [matrix(rng, n, 600, 600, *full) for n in "AB"] + ["\nA*B-A\n"])


if __name__ == "__main__":
    main(sys.argv[1])
