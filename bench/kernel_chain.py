#!/usr/bin/python3
# SPDX-FileCopyrightText: 2027 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0
"""The dependency chain of a built vector kernel, from its machine code.

Disassembles OBJECT (objdump), takes in each function whose name matches PATTERN the innermost
loop with the most three-input logic instructions (a pass of four rounds in the 512-bit kernels),
and runs it repeatedly with unlimited pipes at the latencies given, so the growth per pass is the
loop-carried dependency chain. It prints that per round and the instructions per round by kind.
vpternlog is timed through its destination operand and through the other two separately, as is
a masked operation's merged destination. Register copies cost nothing on the chain. Values kept
in memory are not followed (a load starts a chain afresh): code that spills its state, such as a
sanitizer build's, shows a chain near zero and is flagged.

Latencies are core cycles; take them from crypthash_kernel512_bench on the machine in question.
Example, the single-state kernel of libcrypthash's avx512vbmi2 unit:
  bench/kernel_chain.py \\
      build/libcrypthash/CMakeFiles/libcrypthash_objects.dir/kernel_avx512vbmi2.cpp.o \\
      'absorb_entry<.*fsponge768' \\
      --latency ternlog=2,ternlog_other=3,logic=2,masked_other=3,cross=5,cross_imm=4,inlane=2,shift=2
"""
import argparse
import collections
import re
import subprocess
import sys

LOGIC = {'vpternlogq', 'vpternlogd', 'vpxorq', 'vpxord', 'vpandq', 'vpandd', 'vporq', 'vpord',
         'vpandnq', 'vpshufd', 'vpunpcklqdq', 'vpunpckhqdq', 'vshufpd', 'vpermilpd', 'vpblendmq'}
CROSS = {'vpermq', 'vshufi64x2', 'valignq', 'vpermt2q', 'vpermi2q', 'vpermb', 'vpermd'}
INLANE = {'vpshufb', 'vpalignr'}
SHIFT = {'vprolq', 'vprorq', 'vprorvq', 'vprolvq', 'vpshldq', 'vpshrdq', 'vpshldvq', 'vpshrdvq',
         'vpsrlq', 'vpsllq', 'vpsrlvq', 'vpsllvq'}
MOVES = {'vmovdqa64', 'vmovdqu64', 'vmovdqa32', 'vmovdqu32', 'vmovdqa', 'vmovdqu'}
NAMES = ['ternlog', 'ternlog_other', 'logic', 'masked_other', 'cross', 'cross_imm', 'inlane',
         'shift']
INSN = re.compile(r'\s*([0-9a-f]+):\s+(\S+)\s*(.*)$')


def functions(lines, pattern):
    """(name, [(address, mnemonic, operands)]) of each function matching pattern."""
    name, body = None, []
    for line in lines:
        head = re.match(r'^[0-9a-f]+ <(.*)>:$', line)
        if head:
            if name is not None:
                yield name, body
            name = head.group(1) if re.search(pattern, head.group(1)) else None
            body = []
            continue
        m = INSN.match(line) if name is not None else None
        if m:
            operands = re.sub(r'<.*>', '', m.group(3)).strip()
            body.append((int(m.group(1), 16), m.group(2),
                         [p for p in re.split(r',(?![^()]*\))', operands) if p]))
    if name is not None:
        yield name, body


def innermost_loop(body):
    """The innermost backward-branch loop with the most vpternlog, or None."""
    def back_target(insn):
        address, op, parts = insn
        if op.startswith('j') and len(parts) == 1 and re.fullmatch(r'[0-9a-f]+', parts[0]):
            target = int(parts[0], 16)
            return target if target < address else None
        return None
    best = None
    for insn in body:
        target = back_target(insn)
        if target is None:
            continue
        loop = [x for x in body if target <= x[0] <= insn[0]]
        if any(back_target(x) is not None for x in loop[:-1]):
            continue
        count = sum(1 for x in loop if x[1].startswith('vpternlog'))
        if count and (best is None or count > best[0]):
            best = (count, loop)
    return best[1] if best else None


def kind(op, parts):
    if op in MOVES:
        return 'copy' if all(p.startswith('%zmm') for p in parts) else 'load/store'
    if op.startswith('vpternlog'):
        return 'ternlog'
    for name, group in (('logic', LOGIC), ('cross-lane shuffle', CROSS),
                        ('in-lane byte shuffle', INLANE), ('shift', SHIFT)):
        if op in group:
            return name
    return 'other'


def chain(loop, lat, passes=8):
    """Growth of the latest register time per pass at unlimited issue; counts per pass."""
    ready = collections.defaultdict(float)
    ends, counts = [], collections.Counter()
    for n in range(passes):
        for _, op, parts in loop:
            if not any('%zmm' in p for p in parts):
                continue
            if n == 0:
                counts[kind(op, parts)] += 1
            regs = [re.findall(r'%zmm(\d+)', p) for p in parts]
            out = parts[-1]
            if '(' in out:  # a store
                continue
            dst = regs[-1][0]
            if op in MOVES:
                ready[dst] = ready[regs[0][0]] if kind(op, parts) == 'copy' else 0
                continue
            imm = parts[0].startswith('$')
            sources = [r for rs in regs[1 if imm else 0:-1] for r in rs]
            masked = '{%k' in out and '{z}' not in out
            if op.startswith('vpternlog'):
                t = ready[dst] + lat['ternlog']
                t = max([t] + [ready[r] + lat['ternlog_other'] for r in sources])
            else:
                base = (lat['cross_imm'] if op == 'vpermq' and imm else lat['cross'] if op in CROSS
                        else lat['inlane'] if op in INLANE else lat['shift'] if op in SHIFT
                        else lat['logic'])
                t = max([0.0] + [ready[r] + (lat['masked_other'] if masked else base)
                                 for r in sources])
                if masked:
                    t = max(t, ready[dst] + base)
            ready[dst] = t
        ends.append(max(ready.values(), default=0.0))
    return ends[-1] - ends[-2], counts


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('object', help='an object file, shared library or program')
    p.add_argument('pattern', help='regular expression on the demangled function names')
    p.add_argument('--latency', required=True,
                   help='comma-separated name=cycles for ' + ', '.join(NAMES))
    p.add_argument('--rounds', type=int, default=4, help='rounds per loop pass (default 4)')
    a = p.parse_args()
    lat = dict((k, float(v)) for k, v in (kv.split('=') for kv in a.latency.split(',')))
    missing = [n for n in NAMES if n not in lat]
    if missing:
        sys.exit('kernel_chain.py: --latency lacks ' + ', '.join(missing))
    dis = subprocess.run(['objdump', '-d', '--no-show-raw-insn', '-C', a.object],
                         check=True, capture_output=True, text=True).stdout.splitlines()
    found = 0
    for name, body in functions(dis, a.pattern):
        loop = innermost_loop(body)
        if loop is None or not any('%zmm' in part for insn in loop for part in insn[2]):
            continue
        found += 1
        per_pass, counts = chain(loop, lat)
        print('%s\n  loop %x-%x: chain %.2f cycles per round; per round: %s%s' % (
            name[:160], loop[0][0], loop[-1][0], per_pass / a.rounds,
            ', '.join('%s %.2f' % (k, v / a.rounds) for k, v in sorted(counts.items())),
            ' (it loads and stores 512-bit values: chains through memory not followed)'
            if counts['load/store'] else ''))
    if not found:
        sys.exit('kernel_chain.py: no function matching %r has a 512-bit loop of vpternlog'
                 % a.pattern)


main()
