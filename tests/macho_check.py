#!/usr/bin/env python3
"""The macOS cross-builds' executables, read as Mach-O files: of the right
architecture, importing only libSystem, and holding the x86-64 variants
(the dispatch and the AVX-512 rows) in an x86-64 build and none of them in an
arm64 one. Prints one line a file; exits 1 on the first that is not so.
    python3 tests/macho_check.py ARCH FILE...      (ARCH: arm64 or x86_64)"""
import struct
import sys

CPU = {0x01000007: "x86_64", 0x0100000C: "arm64"}
LOAD_DYLIBS = {0xC, 0x18, 0x1F, 0x80000018, 0x8000001F}  # LC_LOAD(_WEAK, _REEXPORT)_DYLIB
LC_SYMTAB = 0x2
# The x86-64 variants' functions, which the kernel table names.
X86_SYMBOLS = ["multiply_add_avx2", "multiply_add_avx512", "read_chunks_avx2", "read_chunks_avx512",
               "int8_product_avx512"]


def read(path):
    data = open(path, "rb").read()
    magic, cpu, _, _, ncmds, _, _ = struct.unpack_from("<IiiIIII", data, 0)
    if magic != 0xFEEDFACF:
        raise SystemExit(f"{path}: not a 64-bit Mach-O file (magic {magic:#x})")
    at, dylibs, symbols = 32, [], []
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, at)
        if cmd in LOAD_DYLIBS:
            (name_at,) = struct.unpack_from("<I", data, at + 8)
            dylibs.append(data[at + name_at : at + size].split(b"\0")[0].decode())
        if cmd == LC_SYMTAB:
            symoff, nsyms, stroff, strsize = struct.unpack_from("<IIII", data, at + 8)
            strings = data[stroff : stroff + strsize]
            for i in range(nsyms):
                (strx,) = struct.unpack_from("<I", data, symoff + 16 * i)
                symbols.append(strings[strx : strings.index(b"\0", strx)].decode("latin-1"))
        at += size
    return CPU.get(cpu & 0xFFFFFFFF, hex(cpu)), dylibs, symbols


def main():
    arch, files = sys.argv[1], sys.argv[2:]
    for path in files:
        got, dylibs, symbols = read(path)
        x86 = [s for s in X86_SYMBOLS if any(s in sym for sym in symbols)]
        problems = []
        if got != arch:
            problems.append(f"architecture {got}, not {arch}")
        if [d for d in dylibs if not d.startswith("/usr/lib/libSystem")]:
            problems.append(f"imports {dylibs}")
        if arch == "x86_64" and len(x86) != len(X86_SYMBOLS):
            problems.append(f"holds of the x86-64 variants only {x86}")
        if arch == "arm64" and x86:
            problems.append(f"holds x86-64 variants {x86}")
        print(f"macho_check: {path}: {got}, imports {', '.join(dylibs)}, "
              f"{len(symbols)} symbols, x86-64 variants: {', '.join(x86) or 'none'}"
              + (" -- " + "; ".join(problems) if problems else ""))
        if problems:
            sys.exit(1)


main()
