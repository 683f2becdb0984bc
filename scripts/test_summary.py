#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""One summary of several CTest runs, from the JUnit files they wrote (ctest --output-junit).

usage: test_summary.py [--list FILE] (--run NAME STATUS JUNIT | --not-run NAME REASON)...

Prints, per run, the tests passed, failed and skipped (a run whose configure or build failed, so
that it left no results, says so), then the failed tests, then the skipped ones grouped by the
reason each gave (the words of a reason that name its test's library or kernel count as one).
Its last line names the runs that failed, or says that every run passed. --list writes every
skipped test, one "run<TAB>test<TAB>reason" line each.
"""
import re
import sys
import xml.etree.ElementTree as ET

SHOWN_NAMES = 3  # test names printed per reason and run; the list file has them all


def short_name(test):
    """A test's name without the parameter value GoogleTest's discovery appends."""
    return re.sub(r"\s+# GetParam\(\) = .*$", "", test)


def general_reason(reason, test):
    """The reason with the words it shares with its test's name (a library, a kernel) as "*",
    so that one reason given by many libraries is printed once."""
    words = set(re.findall(r"[A-Za-z0-9_]+", test))
    return re.sub(r"[A-Za-z0-9_]+", lambda m: "*" if m.group(0) in words else m.group(0), reason)


def skip_reason(output):
    """The reason a skipped test printed: GoogleTest's message, node's "# SKIP", pytest's -rs
    line, or else the output's last line."""
    m = re.search(r": Skipped\n(.*?)\n?\[  SKIPPED \]", output, re.S)
    if m:
        return " ".join(m.group(1).split()) or "skipped without a message"
    m = re.search(r"^ok \d+ - .*? # SKIP ?(.*)$", output, re.M)
    if m:
        return m.group(1).strip() or "skipped without a message"
    m = re.search(r"^SKIPPED \[\d+\] [^:\n]+(?::\d+)?: (.*)$", output, re.M)
    if m:
        return m.group(1).strip()
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    return lines[-1] if lines else "skipped without a message"


def read_run(path):
    """(passed, failed, skipped) from a JUnit file: failed as (name, why), skipped as
    (name, reason)."""
    passed, failed, skipped = [], [], []
    for case in ET.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        status = case.get("status")
        output = case.findtext("system-out") or ""
        if status == "run":
            passed.append(name)
        elif status == "disabled":
            skipped.append((name, "disabled"))
        elif status == "notrun":
            # CTest's own skips; any other test not run (a missing program, a failed fixture)
            # counts as failed, as CTest counts it.
            skip = case.find("skipped")
            message = skip.get("message", "") if skip is not None else ""
            if message.startswith("SKIP_"):
                skipped.append((name, skip_reason(output)))
            else:
                failed.append((name, message or "not run"))
        else:
            failure = case.find("failure")
            failed.append((name, (failure.get("message") if failure is not None else None) or "failed"))
    return passed, failed, skipped


def main(argv):
    runs, list_file, i = [], None, 0
    while i < len(argv):
        if argv[i] == "--list":
            list_file, i = argv[i + 1], i + 2
        elif argv[i] == "--run":
            runs.append(("run", argv[i + 1], int(argv[i + 2]), argv[i + 3]))
            i += 4
        elif argv[i] == "--not-run":
            runs.append(("absent", argv[i + 1], None, argv[i + 2]))
            i += 3
        else:
            print(__doc__.strip(), file=sys.stderr)
            return 2

    width = max(len(r[1]) for r in runs) if runs else 0
    failures, by_reason, listed, failed_runs = [], {}, [], []
    print(f"\nTest summary of {len(runs)} runs:")
    for kind, name, status, arg in runs:
        label = name.ljust(width)
        if kind == "absent":
            print(f"  {label}  not run: {arg}")
            continue
        if status != 0:
            failed_runs.append(name)
        try:
            passed, failed, skipped = read_run(arg)
        except (OSError, ET.ParseError):
            print(f"  {label}  FAILED (exit status {status}): no test results; its configure or build failed")
            continue
        total = len(passed) + len(failed) + len(skipped)
        line = f"  {label}  {total} tests: {len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped"
        if status != 0 and not failed:
            line += f"; FAILED (exit status {status}) outside its tests"
        print(line)
        failures += [(name, short_name(test), why) for test, why in failed]
        for test, reason in skipped:
            by_reason.setdefault(general_reason(reason, test), {}).setdefault(name, []).append(short_name(test))
            listed.append(f"{name}\t{short_name(test)}\t{reason}\n")

    if failures:
        print("Failed:")
        for run, test, why in failures:
            print(f"  {run}: {test} ({why})")
    if by_reason:
        print("Skipped, by reason:")
        for reason in sorted(by_reason, key=lambda r: (-sum(map(len, by_reason[r].values())), r)):
            print(f"  {reason}")
            # Runs that skipped the same tests for it share a line.
            same = {}
            for run, tests in by_reason[reason].items():
                same.setdefault(tuple(tests), []).append(run)
            for tests, names in same.items():
                more = f" and {len(tests) - SHOWN_NAMES} more" if len(tests) > SHOWN_NAMES else ""
                print(f"    {', '.join(names)} ({len(tests)}): {', '.join(tests[:SHOWN_NAMES])}{more}")
    if list_file:
        with open(list_file, "w", encoding="utf-8") as f:
            f.writelines(listed)
        if listed:
            print(f"Every skipped test with its reason: {list_file}")
    print(f"FAILED: {', '.join(failed_runs)}" if failed_runs else "Every run passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
