#!/usr/bin/env python3
"""The shipped exe's delay-loaded imports, read from the exe itself.

  check_late_imports.py table NM EXE DBG LIST
      Fails unless every delay-load slot of EXE starts out pointing at code
      (a slot that starts at zero crashes the program at the function's first
      call) and the functions are exactly those LIST (late-imports.txt) names.
  check_late_imports.py reached NM EXE DBG RECORD
      Fails when a delay-loaded function of EXE was reached by no end-to-end
      run: RECORD holds the "dll function" lines that the runs found in the
      program's log ("Loaded late: ...").

MinGW's linker leaves the delay-load directory of the header empty, so the
descriptors are found by their symbols in the exe's debug file DBG.
"""
import struct
import subprocess
import sys


class Image:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            sys.exit(f"{path}: not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", self.data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        self.wide = magic == 0x20B
        self.base = (struct.unpack_from("<Q", self.data, optional + 24)[0] if self.wide
                     else struct.unpack_from("<I", self.data, optional + 28)[0])
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, vsize, rva, raw_size, raw, flags = struct.unpack_from("<8sIIII12xI", self.data, table + 40 * i)
            self.sections.append((rva, max(vsize, raw_size), raw, raw_size, flags))

    def offset(self, rva):
        for start, size, raw, raw_size, _ in self.sections:
            if start <= rva < start + size:
                if rva - start >= raw_size:
                    return None
                return raw + rva - start
        return None

    def is_code(self, rva):
        return any(start <= rva < start + size and flags & 0x20000000
                   for start, size, _, _, flags in self.sections)

    def dword(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def pointer(self, rva):
        return struct.unpack_from("<Q" if self.wide else "<I", self.data, self.offset(rva))[0]

    def text(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")


def delay_imports(nm, exe, dbg):
    """{(dll, function)} and the list of problems found in the table."""
    image = Image(exe)
    symbols = subprocess.run([nm, dbg], capture_output=True, text=True, check=True).stdout.split("\n")
    descriptors = [int(line.split()[0], 16) for line in symbols
                   if "__DELAY_IMPORT_DESCRIPTOR_" in line and len(line.split()) == 3]
    found, problems = set(), []
    step = 8 if image.wide else 4
    for va in descriptors:
        attributes, name, _, iat, int_, *_ = struct.unpack_from("<8I", image.data, image.offset(va - image.base))
        to_rva = (lambda x: x) if attributes & 1 else (lambda x: x - image.base)
        dll = image.text(to_rva(name)).lower()
        slot, entry = to_rva(iat), to_rva(int_)
        while True:
            hint_name = image.pointer(entry)
            if hint_name == 0:
                break
            if hint_name >> (63 if image.wide else 31):
                function = "#%d" % (hint_name & 0xFFFF)
            else:
                function = image.text(hint_name + 2)
            start = image.pointer(slot)
            if start == 0 or not image.is_code(start - image.base):
                problems.append(f"{dll} {function}: its slot starts at 0x{start:x}, not at code that loads it")
            found.add((dll, function))
            slot += step
            entry += step
    if not descriptors:
        problems.append(f"{dbg} names no delay-load descriptor")
    return found, problems


def listed(path):
    names = set()
    for line in open(path):
        line = line.split("#", 1)[0].split()
        if len(line) == 2:
            names.add((line[0].lower() + ".dll", line[1]))
    return names


def main(argv):
    if len(argv) != 6 or argv[1] not in ("table", "reached"):
        sys.exit(__doc__)
    mode, nm, exe, dbg, other = argv[1:]
    found, problems = delay_imports(nm, exe, dbg)
    for dll, function in sorted(found):
        print(f"late {dll} {function}")
    if mode == "table":
        wanted = listed(other)
        problems += [f"{d} {f} is loaded late but not listed in {other}" for d, f in sorted(found - wanted)]
        problems += [f"{d} {f} is listed in {other} but not loaded late" for d, f in sorted(wanted - found)]
    else:
        try:
            reached = {tuple(line.split()) for line in open(other) if len(line.split()) == 2}
        except FileNotFoundError:
            reached = set()
        reached = {(d.lower(), f) for d, f in reached}
        problems += [f"{d} {f}: no end-to-end run of the shipped exe reached it" for d, f in sorted(found - reached)]
    for problem in problems:
        print("FAIL " + problem)
    print(f"{len(found)} late-loaded functions, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
