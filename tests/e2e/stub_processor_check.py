#!/usr/bin/env python3
"""Checks that the stub runs on a 486: its disassembly holds no instruction
that came with the Pentium Pro (cmov*, fcmov*, fcomi, fcomip, fucomi,
fucomip), which would end the program with an illegal instruction on a 486
or a Pentium before any check of the processor could run.

Faster code for newer processors must stay behind a CPUID check. The only
such code is the CRC folding (PCLMULQDQ and SSE2 instructions), and it holds
none of these either, so no function is let off: the check covers every
instruction of the image (which is stripped, and names no function).

Usage: stub_processor_check.py STUB.exe
"""
import re
import subprocess
import sys

OBJDUMP = "i686-w64-mingw32-objdump"
# A disassembly line: "  401000:\t0f 44 c1             \tcmove  %ecx,%eax".
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\t[0-9a-f ]+\t(\S+)")
PENTIUM_PRO = re.compile(r"^(cmov[a-z]+|fcmov[a-z]+|fcomip?|fucomip?)$")


def main():
    listing = subprocess.run([OBJDUMP, "-d", sys.argv[1]], capture_output=True, text=True, check=True).stdout
    instructions = [m.groups() for m in map(INSTRUCTION.match, listing.splitlines()) if m]
    found = [(address, name) for address, name in instructions if PENTIUM_PRO.match(name)]
    for address, name in found:
        print("FAIL: %s at %s needs a Pentium Pro" % (name, address))
    print("stub code: %d instructions, %d that a 486 does not have" % (len(instructions), len(found)))
    # A listing of nothing would pass any check.
    return 1 if found or len(instructions) < 1000 else 0


if __name__ == "__main__":
    sys.exit(main())
