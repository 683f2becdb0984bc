#!/usr/bin/python3

# SPDX-FileCopyrightText: 2027 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""The constant-time checker on small functions in objdump's text: each leak it must report, and
the spills it must follow without taking a public pointer for a secret.

usage: constant_time_disassembly_test.py (python3 -m unittest runs it too)
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import constant_time_disassembly as checker  # noqa: E402

NAME = "void f<(anonymous namespace)::K<int> >(unsigned char const*, unsigned long, unsigned char*)"


def faults(body):
    """The faults of one function, given as 'mnemonic operands' lines (a label 'L:' names the
    next line's address, for branches written 'jne L')."""
    lines, labels, address = [], {}, 0x1000
    for line in body.strip().splitlines():
        line = line.strip()
        if line.endswith(":"):
            labels[line[:-1]] = address
            continue
        lines.append((address, line))
        address += 4
    text = [f"{0x1000:016x} <{NAME}>:"]
    for address, line in lines:
        for label, target in labels.items():
            # How objdump writes a branch to a demangled template function's address.
            line = line.replace(f" {label}", f" {target:x} <{NAME}+{target - 0x1000:#x}>")
        text.append(f"    {address:x}:\t{line}")
    (name, code), = checker.parse_text("\n".join(text) + "\n")
    return checker.analyse(name, code)


# Prologue of a function that keeps its frame below an aligned rsp; rax holds a secret after it.
PROLOGUE = """
push %rbp
mov %rsp,%rbp
and $0xffffffffffffffe0,%rsp
sub $0x100,%rsp
vmovdqu (%rdi),%ymm0
mov (%rdi),%rax
"""


class Leaks(unittest.TestCase):
    """What must be reported, also where the analysis now follows pointers into the frame."""

    CASES = {
        "secret index": "mov (%rsi,%rax,8),%rcx",
        "secret base": "mov 0x8(%rax),%rcx",
        "branch on a secret": "test %rax,%rax\njne L\nL:\nret",
        "gather": "vpgatherqq %ymm1,(%rsi,%ymm2,8),%ymm3",
        # The pointer's slot overlaps the secret store (bytes 0x10..0x2f over 0x18).
        "pointer slot overwritten": "mov %rsi,0x18(%rsp)\nvmovdqu %ymm0,0x10(%rsp)\n"
                                    "mov 0x18(%rsp),%rsi\nmov (%rsi),%rcx",
        # A store through a pointer at or above 0x20 in the frame may reach a slot at 0x40.
        "slot above a frame pointer": "mov %rsi,0x40(%rsp)\nlea 0x20(%rsp),%rcx\n"
                                      "vmovdqu %ymm0,0x8(%rcx)\nmov 0x40(%rsp),%rsi\nmov (%rsi),%rdx",
        # A negative index from a pointer into the frame may land anywhere.
        "negative index": "mov %rsi,(%rsp)\nlea 0x20(%rsp),%rcx\nmov $0xffffffffffffffe0,%rdx\n"
                          "vmovdqu %ymm0,(%rcx,%rdx,1)\nmov (%rsp),%rsi\nmov (%rsi),%r8",
        # An argument moved by a difference that takes it into the frame is no longer the
        # caller's memory.
        "argument moved into the frame": "mov %rsi,(%rsp)\nmov %rsp,%rcx\nsub %rdx,%rcx\n"
                                         "add %rcx,%rdx\nvmovdqu %ymm0,(%rdx)\nmov (%rsp),%rsi\n"
                                         "mov (%rsi),%r8",
        "argument indexed into the frame": "mov %rsi,(%rsp)\nmov %rsp,%rcx\nsub %rdx,%rcx\n"
                                           "lea (%rdx,%rcx,1),%r9\nvmovdqu %ymm0,(%r9)\n"
                                           "mov (%rsp),%rsi\nmov (%rsi),%r8",
        # The taken side of a branch to a demangled template name is followed.
        "leak behind a branch": "test %rsi,%rsi\nje L\nret\nL:\nmov (%rsi,%rax,8),%rcx\nret",
    }

    def test_each_leak_is_reported(self):
        for case, body in self.CASES.items():
            with self.subTest(case):
                self.assertTrue(faults(PROLOGUE + body), "no fault reported")


class Spills(unittest.TestCase):
    """Public pointers and counters spilled beside secrets stay public."""

    CASES = {
        "secret stored beside the slot": "mov %rsi,0x18(%rsp)\nvmovdqu %ymm0,0x20(%rsp)\n"
                                         "vmovdqu %xmm0,0x8(%rsp)\nmov 0x18(%rsp),%rsi\nmov (%rsi),%rcx",
        "store through a frame pointer above the slot": "mov %rsi,0x8(%rsp)\nlea 0x20(%rsp),%rcx\n"
                                                        "L:\nvmovdqu %ymm0,(%rcx)\nadd $0x20,%rcx\n"
                                                        "cmp %rcx,%rdx\njne L\n"
                                                        "mov 0x8(%rsp),%rsi\nmov (%rsi),%rdx",
        "counter as an index": "mov %rsi,(%rsp)\nlea 0x20(%rsp),%rcx\nxor %edx,%edx\nL:\n"
                               "vmovdqu %ymm0,(%rcx,%rdx,1)\nadd $0x20,%rdx\ncmp $0x60,%rdx\njne L\n"
                               "mov (%rsp),%rsi\nmov (%rsi),%r8",
        "store to the caller's output": "mov %rsi,(%rsp)\nlea 0x40(%rdx),%rcx\nvmovdqu %ymm0,(%rcx)\n"
                                        "mov (%rsp),%rsi\nmov (%rsi),%r8",
    }

    def test_each_spill_is_followed(self):
        for case, body in self.CASES.items():
            with self.subTest(case):
                self.assertEqual(faults(PROLOGUE + body + "\nret"), [])


if __name__ == "__main__":
    unittest.main()
