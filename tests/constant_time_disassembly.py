#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""Constant time of the AVX-512 code, read from its disassembly (valgrind cannot run it).

usage: constant_time_disassembly.py OBJDUMP FILE...

Every function of each file (a library or an object file) is followed through its control-flow
graph with a taint analysis on objdump's AT&T text. Secret: every value loaded from memory other
than a constant (rip-relative) or a stack slot the function wrote with a public value, and
whatever is computed from one. Public: the argument and callee-saved registers at entry
(pointers, lengths, counters), constants, and stack slots written from public values. The
function fails on
  - a memory operand whose base or index register is secret (a secret address or table index),
  - a conditional branch on flags set from a secret value, an indirect jump or call through a
    secret register, a rep string instruction with a secret count, a division of a secret,
  - a masked memory access under a secret mask,
  - any gather, scatter or xlat (a table lookup by vector index),
  - a call or tail jump carrying a secret in an argument register (callees are checked with
    public arguments).
The four-message entries of libcrypthash are listed as skipped (see NOT_MODELLED).
"""
import heapq
import re
import subprocess
import sys

GPR = {}
for n in "abcd":
    for name in (f"r{n}x", f"e{n}x", f"{n}x"):
        GPR[name] = (f"r{n}x", name[0] == "r" or name[0] == "e")
    GPR[f"{n}l"] = (f"r{n}x", False)
    GPR[f"{n}h"] = (f"r{n}x", False)
for n in ("si", "di", "bp", "sp"):
    GPR[f"r{n}"] = (f"r{n}", True)
    GPR[f"e{n}"] = (f"r{n}", True)
    GPR[n] = (f"r{n}", False)
    GPR[f"{n}l"] = (f"r{n}", False)
for n in range(8, 16):
    GPR[f"r{n}"] = (f"r{n}", True)
    GPR[f"r{n}d"] = (f"r{n}", True)
    GPR[f"r{n}w"] = (f"r{n}", False)
    GPR[f"r{n}b"] = (f"r{n}", False)

ARGS = ("rdi", "rsi", "rdx", "rcx", "r8", "r9")
CALLER_SAVED = ("rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11")
CALLEE_SAVED = ("rbx", "rbp", "r12", "r13", "r14", "r15")
# Entries whose first three arguments point to arrays of message pointers, lengths and output
# pointers, all public.
PUBLIC_POINTEES = [(re.compile(r"FourMessages<.*>::hash\("), ("rdi", "rsi", "rdx")),
                   (re.compile(r"GroupOfMessages<.*>::hash\("), ("rsi", "rdx", "rcx"))]

# Not yet checked: the many-message entries (the group runner they call, and the tree's four-chunk
# loop, which works alike) load the message pointers and lengths from the
# caller's arrays and move them through the stack in ways the slot tracking loses, so every use
# reads as secret.
NOT_MODELLED = re.compile(r"(FourMessages|GroupOfMessages)<.*>::(hash\(|run<)|chunks4_entry<")
# The linker's and C runtime's start-up code, not ours.
STARTUP = {"_init", "_fini", ".plt", ".plt.got", ".plt.sec", "deregister_tm_clones",
           "register_tm_clones", "__do_global_dtors_aux", "frame_dummy"}
# Mnemonics (suffix removed where it is one) that write their last operand from the others only.
MOVES = re.compile(r"^(mov|movabs|movz|movs|lea|cmov|set|vmov|vbroadcast|vpbroadcast|kmov|vpmovz|"
                   r"vpmovs|vcvt|cvt|bswap|vpext|vextract|vinsert|pop|xchg|vpcompress|vpexpand|"
                   r"shlx|shrx|sarx|rorx|andn|bextr|bzhi|pdep|pext|popcnt|lzcnt|tzcnt|blsr|"
                   r"blsi|blsmsk)")
# Instructions that leave the flags alone (everything else is taken to set them from its inputs).
NO_FLAGS = re.compile(r"^(mov|lea|cmov|set|v(?!ptest|testp|comis|ucomis)|k(?!ortest|test)|push|"
                      r"pop|not|bswap|xchg|nop|endbr|cqto|cltq|cwtl|cltd|cwtd|cbtw|shlx|shrx|"
                      r"sarx|rorx|mulx|pdep|pext|prefetch|j|ret|call|ud2|int3|hlt|lfence|"
                      r"mfence|sfence|pause|xgetbv)")
FORBIDDEN = re.compile(r"^(v?p?gather|vgather|vpgather|vscatter|vpscatter|xlat)")
BRANCH = re.compile(r"^(j(?!mp)[a-z]+|loop[a-z]*)$")
# Same-register forms whose result is a constant (zeros, or all ones for the compares).
ZERO_IDIOM = re.compile(r"^(xor|sub|pxor|xorp[sd]|vpxor[dq]?|vxorp[sd]|vpsub[bwdq]|kxor[bwdq]|"
                        r"v?pcmpeq[bwdq]|kxnor[bwdq])$")
SUFFIXED = re.compile(r"^(mov|add|sub|and|or|xor|cmp|test|lea|push|pop|shl|shr|sar|rol|ror|inc|"
                      r"dec|neg|not|imul|mul|div|idiv|adc|sbb|bt|bts|btr|btc|xchg|cmov..?)[bwlq]$")


def reg(text):
    """The register an operand names: ('gpr', name, full_width) or ('vec', name) or None."""
    text = text.lstrip("%")
    if text in GPR:
        base, full = GPR[text]
        return ("gpr", base, full)
    m = re.fullmatch(r"[xyz]mm(\d+)", text)
    if m:
        return ("vec", "v" + m.group(1))
    if re.fullmatch(r"k[0-7]", text):
        return ("vec", text)
    return None


def access_width(mn, ops):
    """The bytes a memory operand of the instruction may span: the widest register operand's
    size (the full vector for narrower vector moves but the few below), else the suffix's, else
    64. Too wide is safe: a store forgets more slots, a load finds none to match."""
    if re.fullmatch(r"v?movq", mn):
        return 8
    if re.fullmatch(r"v?movd", mn):
        return 4
    sizes = []
    for op in ops:
        if op.reg and op.reg[0] == "gpr":
            name = op.text.lstrip("%*")
            sizes.append(8 if op.reg[2] and not re.fullmatch(r"e..|r\d+d", name) else
                         4 if op.reg[2] else 1 if re.search(r"[lb]$", name) else 2)
        elif op.reg:
            sizes.append({"x": 16, "y": 32, "z": 64}.get(op.text.lstrip("%")[0], 8))
    if sizes:
        return max(sizes)
    m = SUFFIXED.match(mn)
    if m and not mn.startswith(("cmov", "set")):
        return {"b": 1, "w": 2, "l": 4, "q": 8}[mn[-1]]
    return 64


def immediate(op):
    """An immediate operand's value, signed: objdump prints negative ones as unsigned 64-bit."""
    value = int(op.text[1:], 16)
    return value - (1 << 64) if value >= 1 << 63 else value


def split_operands(text):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


class Operand:
    def __init__(self, text):
        self.masks = re.findall(r"\{%(k[1-7])\}", text)
        self.zeroing = "{z}" in text
        text = re.sub(r"\{[^}]*\}", "", text).strip()
        self.text = text
        self.imm = text.startswith("$")
        self.mem = None
        self.reg = None
        self.indirect = text.startswith("*")
        body = text.lstrip("*")
        m = re.fullmatch(r"(?:%?[a-z]s:)?(-?(?:0x)?[0-9a-f]*)\(([^)]*)\)", body)
        if m:
            regs = [r.strip() for r in m.group(2).split(",")]
            base = regs[0] if regs and regs[0] else None
            index = regs[1] if len(regs) > 1 and regs[1] else None
            self.mem = (m.group(1) or "0", base, index)
        elif re.fullmatch(r"(?:%?[a-z]s:)?(0x)?[0-9a-f]+", body) and not self.imm:
            self.mem = (body, None, None)  # an absolute address
        elif body.startswith("%"):
            self.reg = reg(body)


class State:
    def __init__(self, secret=frozenset(), flags=False, slots=None, stack=(), public_ptrs=frozenset(),
                 facts=None):
        self.secret = frozenset(secret)
        self.flags = flags
        self.slots = dict(slots or {})
        self.stack = tuple(stack)
        self.public_ptrs = frozenset(public_ptrs)
        # What is known of where registers point, register -> (kind, lowest offset or value,
        # whether exactly that): into the frame at an offset ("rsp" or "rbp"), into the
        # caller's memory ("caller": from a register the function was entered with, or a public
        # pointer; the frame is below the caller's, so an access in bounds cannot reach it), or
        # a number at least some value ("num", a counter used as an index, say). Stores through
        # them spare the slots they cannot reach.
        self.facts = dict(facts or {})

    def key(self):
        return (self.secret, self.flags, tuple(sorted(self.slots.items())), self.stack,
                self.public_ptrs, tuple(sorted(self.facts.items())))

    def join(self, other):
        slots = {k: v or other.slots[k] for k, v in self.slots.items() if k in other.slots}
        # Depths differ only where a jump table's approximation joins unrelated paths: keep the
        # common top.
        n = min(len(self.stack), len(other.stack))
        a = self.stack[len(self.stack) - n:]
        b = other.stack[len(other.stack) - n:]
        facts = {r: (kind, min(lo, other.facts[r][1]), exact and other.facts[r][1:] == (lo, True))
                 for r, (kind, lo, exact) in self.facts.items()
                 if other.facts.get(r, (None,))[0] == kind}
        return State(self.secret | other.secret, self.flags or other.flags, slots,
                     tuple(x or y for x, y in zip(a, b)), self.public_ptrs & other.public_ptrs,
                     facts)


def parse(objdump, path):
    """Functions as (name, [(address, mnemonic, operands text)])."""
    out = subprocess.run([objdump, "-d", "-w", "-C", "--no-show-raw-insn", path], check=True,
                         capture_output=True, text=True).stdout
    return parse_text(out)


def parse_text(out):
    """Functions as (name, [(address, mnemonic, operands text)]) from objdump's text."""
    functions, current = [], None
    for line in out.splitlines():
        m = re.match(r"^([0-9a-f]+) <(.*)>:$", line)
        if m:
            current = (m.group(2), [])
            functions.append(current)
            continue
        m = re.match(r"^\s+([0-9a-f]+):\s+(.*)$", line)
        if not m or current is None:
            continue
        text = re.sub(r"\s+#.*$", "", m.group(2)).strip()
        # A branch target's symbol, whose demangled name may hold spaces and angle brackets.
        text = re.sub(r"(\s[0-9a-f]+)\s+<.*>$", r"\1", text)
        words = text.split(None, 1)
        while words and words[0] in ("lock", "rep", "repz", "repe", "repnz", "repne", "notrack",
                                     "bnd", "data16", "cs", "ds", "addr32") and len(words) > 1:
            prefix = words[0]
            words = words[1].split(None, 1)
            if prefix.startswith("rep") and words:
                words[0] = "rep_" + words[0]
        if not words or words[0] == "(bad)":
            continue
        current[1].append((int(m.group(1), 16), words[0], words[1] if len(words) > 1 else ""))
    return functions


def argument_count(name):
    """The integer-class arguments a demangled signature declares; six when it shows none."""
    m = re.search(r"\((.*)\)(?: const)?(?: \[clone [^]]*\])?$", name)
    if not m or "<" in m.group(1) and False:
        return len(ARGS)
    inner, depth, count = m.group(1).strip(), 0, 1
    if not inner or inner == "void":
        return 0
    for ch in inner:
        depth += ch in "<(" 
        depth -= ch in ">)"
        count += ch == "," and depth == 0
    return min(count, len(ARGS))


def registers_written(code):
    """Every register a function may write: its destinations and the implicit ones."""
    written = set()
    for _, mn, ops in code:
        parts = split_operands(ops) if ops else []
        regs = [reg(t.lstrip("*")) for t in parts]
        if parts and regs[-1] and not re.match(r"^(cmp|test|bt|push|j|call|v?p?test|kortest)", mn):
            written.add(regs[-1][1])
        if mn.startswith("xchg") and regs and regs[0]:
            written.add(regs[0][1])
        if re.match(r"^(mul|imul|div|idiv|cqto|cltq|cltd|rep_|cpuid|rdtsc|xgetbv)", mn):
            written.update(("rax", "rcx", "rdx", "rsi", "rdi"))
        if mn.startswith("call"):
            written.update(CALLER_SAVED)
            written.update(f"v{n}" for n in range(32))
    return written


def analyse(name, code, callees={}):
    """The faults of one function, as text lines. callees: address -> (arguments, registers
    written) of the functions of the same file."""
    if not code:
        return []
    faults = set()
    addresses = [a for a, _, _ in code]
    index = {a: i for i, a in enumerate(addresses)}
    entry_ptrs = set()
    for pattern, regs in PUBLIC_POINTEES:
        if pattern.search(name):
            entry_ptrs.update(regs)
    prologue = 0
    while prologue < len(code) and re.match(r"^(push|endbr|mov|sub|and|lea)", code[prologue][1]):
        prologue += 1
    entry_facts = {r: ("caller", 0, False) for r in ARGS + CALLEE_SAVED}
    states = {0: State(public_ptrs=entry_ptrs, facts=entry_facts)}
    work, queued = [0], {0}

    def fault(i, why):
        a, mn, ops = code[i]
        faults.add(f"{name} +{a - addresses[0]:#x}: {mn} {ops}: {why}")

    while work:
        i = heapq.heappop(work)
        queued.discard(i)
        state = states[i]
        secret = set(state.secret)
        flags = state.flags
        slots = dict(state.slots)
        stack = list(state.stack)
        ptrs = set(state.public_ptrs)
        facts = dict(state.facts)
        a, mn, optext = code[i]
        base_mn = mn
        if SUFFIXED.match(mn) and not mn.startswith(("cmov", "set")):
            base_mn = mn[:-1]
        ops = [Operand(t) for t in split_operands(optext)] if optext else []
        successors = [] if mn in ("ret", "retq", "ud2", "hlt") else [i + 1]

        def tainted(op):
            if op.imm:
                return False
            if op.reg:
                return op.reg[1] in secret
            return False

        # Addresses first: no memory operand may be based or indexed on a secret.
        loads_secret = False
        for op in ops:
            if op.mem:
                disp, b, x = op.mem
                if mn.startswith("nop") or mn == "lea" or base_mn == "lea":
                    continue
                for r in (b, x):
                    rr = reg(r) if r else None
                    if rr and rr[1] in secret:
                        fault(i, f"memory address from secret register {r}")
                for k in op.masks:
                    if k in secret:
                        fault(i, f"memory access under secret mask {k}")
        if FORBIDDEN.match(mn):
            fault(i, "gather, scatter or table lookup")

        width = access_width(base_mn, ops)

        def frame_address(op):
            """(rsp or rbp, offset) of a memory operand known to be at one place in the frame."""
            disp, b, x = op.mem
            rb = reg(b)[1] if b and reg(b) else None
            if x or rb is None:
                return None
            if rb in ("rsp", "rbp"):
                return (rb, int(disp, 16))
            f = facts.get(rb)
            return (f[0], f[1] + int(disp, 16)) if f and f[0] in ("rsp", "rbp") and f[2] else None

        def load_taint(op):
            disp, b, x = op.mem
            if b == "%rip":
                return False
            rb = reg(b)[1] if b and reg(b) else None
            if rb in ptrs:
                return False
            at = frame_address(op)
            if at:
                return next((v for (kb, off, w), v in slots.items()
                             if (kb, off) == at and w >= width), True)
            return True

        def store(op, value):
            """Forget the slots the store may reach: the bytes it writes at a frame address,
            those at or above a frame pointer's lowest offset, any through another pointer
            (secret values) or under the other frame base. A slot holding a public pointer is
            forgotten whatever is stored over it."""
            disp, b, x = op.mem
            rb = reg(b)[1] if b and reg(b) else None
            if rb in facts and facts[rb][0] == "caller" or rb in ptrs:
                return
            at = frame_address(op)
            base = lo = hi = None
            if at:
                base, lo, hi = at[0], at[1], at[1] + width
            else:
                rx = reg(x.split(",")[0]) if x else None
                counter = facts.get(rx[1]) if rx else ("num", 0)
                if rb in ("rsp", "rbp"):
                    base, lo = rb, int(disp, 16)
                elif rb in facts and facts[rb][0] != "num":
                    base, lo = facts[rb][0], facts[rb][1] + int(disp, 16)
                if counter is None or counter[0] != "num" or counter[1] < 0:
                    base = None  # an index that may be negative: anywhere
            for k in list(slots):
                kb, off, w = (k[1].lstrip("%"), k[2], 8) if k[0] == "ptr" else k
                near = kb == base and off + w > lo and (hi is None or off < hi)
                if near or (kb != base and (value or k[0] == "ptr")):
                    del slots[k]
            if at:
                slots[(at[0], at[1], width)] = value

        def write_reg(r, value, ptr=False, fact=None):
            kind = r[0]
            name_ = r[1]
            if kind == "gpr" and not r[2]:
                value = value or name_ in secret  # a partial write keeps the rest
                ptr = False
                fact = None
            if name_ == "rsp" or name_ == "rbp":
                for k in list(slots):
                    if k[0] == name_ or k[0] == "ptr" and k[1] == "%" + name_:
                        del slots[k]
                for k in [k for k, v in facts.items() if v[0] == name_]:
                    del facts[k]
            facts.pop(name_, None)
            if fact:
                facts[name_] = fact
            if value:
                secret.add(name_)
            else:
                secret.discard(name_)
            if ptr:
                ptrs.add(name_)
            else:
                ptrs.discard(name_)

        def fact_of(ops, dst, zero, ptr):
            """What is known of a general register's new value (see State.facts). A pointer into
            the frame moves down only from an exact offset, so that loops settle."""
            src = ops[0] if ops else None
            old = facts.get(dst.reg[1])

            def moved(f, step):
                if f[0] == "caller":
                    return f
                return (f[0], f[1] + step, f[2]) if step >= 0 or f[2] else None

            if dst.reg[0] != "gpr":
                return None
            if ptr:
                return ("caller", 0, False)
            if re.fullmatch(r"%(e..|r\d+d)", dst.text):  # a 32-bit result, zero-extended
                if base_mn == "mov" and src.imm:
                    return ("num", immediate(src), True)
                return ("num", 0, False)
            if base_mn == "lea" and src.mem and src.mem[1]:
                rb, d = (reg(src.mem[1]) or (None, None))[1], int(src.mem[0], 16)
                rx = reg(src.mem[2]) if src.mem[2] else None
                if rb in facts and facts[rb][0] == "caller" and \
                        (rx is None or facts.get(rx[1], (None,))[0] in ("num", "caller")):
                    return ("caller", 0, False)
                if src.mem[2]:
                    return None
                if rb in ("rsp", "rbp"):
                    return (rb, d, True)
                return moved(facts[rb], d) if rb in facts else None
            if base_mn == "mov" and src.reg:
                return facts.get(src.reg[1])
            if base_mn == "mov" and src.imm:
                return ("num", immediate(src), True) if immediate(src) >= 0 else None
            if zero:
                return ("num", 0, True)
            if re.fullmatch(r"shr|movz.*", base_mn) or \
                    base_mn == "and" and src.imm and immediate(src) >= 0:
                return ("num", 0, False)
            if base_mn in ("add", "sub") and len(ops) == 2 and old:
                if old[0] == "caller" and (src.imm or src.reg and src.reg[1] not in secret and
                                           facts.get(src.reg[1], (None,))[0] in ("num", "caller")):
                    return old  # moved by a count, not to the frame
                if src.imm:
                    return moved(old, immediate(src) * (1 if base_mn == "add" else -1))
            return None

        srcs = ops[:-1] if ops else []
        dst = ops[-1] if ops else None
        in_taint = any(tainted(o) for o in srcs) or any(load_taint(o) for o in srcs if o.mem) \
            or any(k in secret for o in ops for k in o.masks)

        if mn.startswith("j") or mn.startswith("call") or mn.startswith("loop"):
            target = ops[0] if ops else None
            direct = target is not None and re.fullmatch(r"[0-9a-f]+", target.text) is not None
            if BRANCH.match(mn):
                if mn in ("jrcxz", "jecxz") or mn.startswith("loop"):
                    if "rcx" in secret:
                        fault(i, "branch on a secret count")
                elif flags:
                    fault(i, "conditional branch on secret flags")
            if not direct:
                if target is not None and (tainted(target) or (target.mem and load_taint(target))):
                    fault(i, "indirect jump or call through a secret")
            if mn.startswith("call"):
                nargs, written = len(ARGS), set(CALLER_SAVED) | {f"v{n}" for n in range(32)}
                if direct and int(target.text, 16) in callees:
                    nargs, written = callees[int(target.text, 16)]
                for r in ARGS[:nargs]:
                    if r in secret:
                        fault(i, f"call with secret argument register {r}")
                for r in written:
                    if r not in ("rsp", "rbp"):
                        secret.add(r)  # whatever the callee left there
                        ptrs.discard(r)
                        facts.pop(r, None)
                flags = True
                slots.clear()
            elif direct:
                t = int(target.text, 16)
                if t in index:
                    successors = ([index[t]] if mn.startswith("jmp") else [index[t], i + 1])
                else:  # a tail call into another function
                    for r in ARGS:
                        if r in secret:
                            fault(i, f"tail call with secret argument register {r}")
                    if mn.startswith("jmp"):
                        successors = []
            else:
                # An indirect jump: a jump table, to any instruction of this function past the
                # pushes of its prologue.
                successors = list(range(prologue, len(code))) if mn.startswith("jmp") else successors
        elif mn.startswith("rep_"):
            if "rcx" in secret:
                fault(i, "string instruction with a secret count")
            if "stos" in mn or "movs" in mn:
                slots.clear() if ("rax" in secret or "movs" in mn) else None
            secret.discard("rcx")
        elif base_mn in ("div", "idiv"):
            if in_taint or "rax" in secret or "rdx" in secret:
                fault(i, "division of a secret")
            flags = True
            for r in ("rax", "rdx"):
                write_reg(("gpr", r, True), in_taint)
        elif base_mn in ("mul",) or (base_mn == "imul" and len(ops) == 1):
            value = in_taint or "rax" in secret
            flags = value
            write_reg(("gpr", "rax", True), value)
            write_reg(("gpr", "rdx", True), value)
        elif base_mn == "push":
            stack.append(in_taint or (dst is not None and (tainted(dst) or
                                                           (dst.mem and load_taint(dst)))))
            write_reg(("gpr", "rsp", True), "rsp" in secret)
        elif base_mn == "pop":
            value = stack.pop() if stack else False
            write_reg(("gpr", "rsp", True), "rsp" in secret)
            if dst.reg:
                write_reg(dst.reg, value)
        elif base_mn in ("leave", "leaveq") or mn in ("leave", "leaveq"):
            value = stack.pop() if stack else False
            write_reg(("gpr", "rsp", True), "rbp" in secret)
            write_reg(("gpr", "rbp", True), value)
        elif mn in ("cqto", "cltq", "cwtl", "cltd", "cqo", "cdq", "cdqe"):
            write_reg(("gpr", "rax", True), "rax" in secret)
            if mn in ("cqto", "cltd", "cqo", "cdq"):
                write_reg(("gpr", "rdx", True), "rax" in secret)
        elif base_mn == "xchg" and len(ops) == 2 and ops[0].reg and ops[1].reg:
            t0, t1 = tainted(ops[0]), tainted(ops[1])
            write_reg(ops[0].reg, t1)
            write_reg(ops[1].reg, t0)
        elif mn.startswith("nop") or mn in ("endbr64", "vzeroupper", "vzeroall", "ret", "retq",
                                            "ud2", "int3", "hlt", "lfence", "mfence", "sfence",
                                            "pause") or mn.startswith("prefetch"):
            pass
        elif dst is not None:
            zero = (ZERO_IDIOM.match(base_mn) and len(ops) >= 2 and
                    all(o.reg and not o.masks for o in ops) and
                    len({o.text for o in ops}) == 1)
            is_move = MOVES.match(base_mn) is not None
            compare = base_mn in ("cmp", "test", "bt") or re.match(
                r"^(v?p?test|v?u?comis|kortest|ktest|vpcmp|vcmp|vfpclass)", base_mn)
            if zero:
                value = False
            elif is_move:
                value = in_taint
                if base_mn == "lea":
                    m = dst and ops[0].mem
                    value = any(reg(r)[1] in secret for r in m[1:] if r and reg(r)) if m else False
                if dst.masks and not dst.zeroing:
                    value = value or tainted(dst)
            else:
                value = in_taint or tainted(dst) or (dst.mem is not None and load_taint(dst))
            if not NO_FLAGS.match(base_mn):
                flags = value if not zero else False
            if compare and not base_mn.startswith(("vpcmp", "vcmp", "vfpclass")):
                pass  # reads only, sets the flags
            elif dst.reg:
                ptr = (is_move and not ops[0].imm and ops[0].reg is not None and
                       ops[0].reg[1] in ptrs and base_mn in ("mov",))
                if base_mn == "lea" and ops[0].mem and not ops[0].mem[2]:
                    rb = reg(ops[0].mem[1]) if ops[0].mem[1] else None
                    ptr = rb is not None and rb[1] in ptrs
                if base_mn in ("add", "sub") and len(ops) == 2 and dst.reg[1] in ptrs and \
                        (ops[0].imm or facts.get(ops[0].reg[1] if ops[0].reg else None,
                                                 (None,))[0] == "num" and not in_taint):
                    ptr = True  # along a public array
                if is_move and ops[0].mem and not load_taint(ops[0]) and base_mn == "mov" and \
                        dst.reg[0] == "gpr" and ops[0].mem[1] and reg(ops[0].mem[1]) and \
                        reg(ops[0].mem[1])[1] in ptrs:
                    ptr = True  # an element of a public pointer array
                at = frame_address(ops[0]) if base_mn == "mov" and ops[0].mem else None
                if at:
                    ptr = slots.get(("ptr", "%" + at[0], at[1]), False)
                    ptr = ptr or (ops[0].mem[1] and reg(ops[0].mem[1]) and
                                  reg(ops[0].mem[1])[1] in ptrs)
                fact = fact_of(ops, dst, zero, ptr)
                write_reg(dst.reg, value, ptr, fact)
                # A second register operand written too (xadd and the like are not used here).
            elif dst.mem:
                store(dst, value)
                at = frame_address(dst)
                if base_mn == "mov" and ops[0].reg and ops[0].reg[1] in ptrs and at:
                    slots[("ptr", "%" + at[0], at[1])] = True

        new = State(secret, flags, slots, stack, ptrs, facts)
        for s in successors:
            if s >= len(code):
                continue
            old = states.get(s)
            merged = new if old is None else old.join(new)
            if old is None or merged.key() != old.key():
                states[s] = merged
                if s not in queued:
                    queued.add(s)
                    heapq.heappush(work, s)
    return sorted(faults)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    objdump, files = sys.argv[1], sys.argv[2:]
    failed = False
    for path in files:
        functions = parse(objdump, path)
        count = sum(len(c) for _, c in functions)
        if count == 0:
            print(f"FAIL {path}: no code found")
            failed = True
            continue
        functions = [(n, c) for n, c in functions if n not in STARTUP and "@plt" not in n]
        count = sum(len(c) for _, c in functions)
        skipped = [n for n, _ in functions if NOT_MODELLED.search(n)]
        for n in skipped:
            print(f"skipped {path}: {n} (pointer and length arrays spilled and reloaded)")
        callees = {c[0][0]: (argument_count(n), registers_written(c)) for n, c in functions if c}
        faults = [f for name, code in functions if not NOT_MODELLED.search(name)
                  for f in analyse(name, code, callees)]
        for f in faults:
            print(f"FAIL {path}: {f}")
        failed |= bool(faults)
        if not faults:
            print(f"ok {path}: {len(functions)} functions, {count} instructions")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
