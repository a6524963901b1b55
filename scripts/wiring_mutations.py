#!/usr/bin/env python3
"""Takes out one piece of the runner's wiring at a time and reports which
tests fail without it: each step of the start-up's assembly, then each
assignment of a hook slot whose provider the wiring test checks. A removal
that no test notices is listed as "NOT SEEN".

  scripts/wiring_mutations.py BUILD_DIR [--steps] [--slots] [-j N]

BUILD_DIR is a configured release build with tests (it is rebuilt after
each removal; the tree is restored after each one and at the end).
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSEMBLY = os.path.join(ROOT, 'src/shell/loop/runner_init.cpp')
WIRING_TEST = os.path.join(ROOT, 'tests/wiring/runner_wiring_test.cpp')
ENV = dict(os.environ, SDL_VIDEODRIVER='offscreen', SDL_AUDIODRIVER='dummy', SDL_JOYSTICK_HIDAPI='0',
           LP_NUM_THREADS='4')


def build(build_dir, targets, jobs):
    cmd = ['cmake', '--build', build_dir, '-j', str(jobs), '--target'] + targets
    return subprocess.run(cmd, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT).returncode == 0


def failing_tests(build_dir, regex, jobs):
    run = subprocess.run(['ctest', '--test-dir', build_dir, '-j', str(jobs), '-R', regex, '--timeout', '300'],
                         cwd=ROOT, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    failed = re.findall(r'^\s*\d+ - (\S+) \(', run.stdout, re.M)
    return failed if run.returncode else []


def gtest_failures(build_dir, program, env_extra=None):
    env = dict(ENV, **(env_extra or {}))
    run = subprocess.run([os.path.join(build_dir, 'tests', program)], cwd=ROOT, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True)
    return sorted(set(re.findall(r'^\[  FAILED  \] (\S+?)(?: \(|$)', run.stdout, re.M))) if run.returncode else []


def mutate(path, line_index, report, check):
    with open(path) as f:
        original = f.read()
    lines = original.split('\n')
    removed = lines[line_index].strip()
    lines[line_index] = '// (taken out) ' + lines[line_index]
    try:
        with open(path, 'w') as f:
            f.write('\n'.join(lines))
        seen = check()
    finally:
        with open(path, 'w') as f:
            f.write(original)
    report(removed, seen)


def steps(build_dir, jobs):
    with open(ASSEMBLY) as f:
        lines = f.read().split('\n')
    start = next(i for i, l in enumerate(lines) if 'kAssembly[] = {' in l)
    for i in range(start + 1, len(lines)):
        if lines[i].startswith('};'):
            break
        if not re.match(r'\s*\{"', lines[i]):
            continue

        def check():
            if not build(build_dir, ['runner', 'test_wiring', 'test_e2e'], jobs):
                return ['(does not build)']
            return failing_tests(build_dir, 'wiring|e2e', jobs)

        mutate(ASSEMBLY, i, print_row, check)


def slots(build_dir, jobs):
    with open(WIRING_TEST) as f:
        checks = re.findall(r'EXPECT_EQ\(\w+\.(\w+), &(\w+)\)', f.read())
    for slot, provider in checks:
        found = None
        for folder in ('src', 'platform'):
            grep = subprocess.run(['grep', '-rnE', r'\.%s = &?%s\b' % (slot, provider), folder], cwd=ROOT,
                                  stdout=subprocess.PIPE, text=True)
            if grep.stdout:
                found = grep.stdout.split('\n')[0]
                break
        if not found:
            print('%-40s | (no assignment found for %s)' % (slot, provider), flush=True)
            continue
        path, number = found.split(':')[:2]

        def check():
            if not build(build_dir, ['test_wiring'], jobs):
                return ['(does not build)']
            return gtest_failures(build_dir, 'test_wiring')

        mutate(os.path.join(ROOT, path), int(number) - 1, print_row, check)


def print_row(removed, seen):
    print('%-60s | %s' % (removed[:60], ', '.join(seen) if seen else 'NOT SEEN'), flush=True)


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    build_dir = os.path.abspath(args[0])
    jobs = int(args[args.index('-j') + 1]) if '-j' in args else 6
    do_steps = '--steps' in args or '--slots' not in args
    do_slots = '--slots' in args or '--steps' not in args
    if do_steps:
        steps(build_dir, jobs)
    if do_slots:
        slots(build_dir, jobs)
    build(build_dir, ['runner', 'test_wiring', 'test_e2e'], jobs)
    return 0


if __name__ == '__main__':
    sys.exit(main())
