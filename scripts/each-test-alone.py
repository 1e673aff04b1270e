#!/usr/bin/env python3
"""Runs every test function of every Qt Test program alone (`tst_x someFunction`),
with the environment ctest gives the program, each in a fresh scratch folder.
Prints the functions that fail alone and exits 1 when there is any.

    scripts/each-test-alone.py [build-dir] [-j N] [-R regex]

build-dir defaults to build-tests; -j (default 3) runs that many at once;
-R keeps only the programs whose test name matches the regex.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile


def ctest_programs(build_dir):
    out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                         capture_output=True, text=True).stdout
    programs = []
    for test in json.loads(out)["tests"]:
        env = {}
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                for pair in prop["value"]:
                    key, _, value = pair.partition("=")
                    env[key] = value
        programs.append((test["name"], test["command"][0], env))
    return programs


def functions_of(program, env):
    out = subprocess.run([program, "-functions"], env=env, check=True, capture_output=True, text=True,
                         cwd=tempfile.gettempdir()).stdout
    return [line.strip()[:-2] for line in out.splitlines() if line.strip().endswith("()")]


def run_alone(name, program, env, function, timeout):
    with tempfile.TemporaryDirectory(prefix="alone-") as folder:
        try:
            done = subprocess.run([program, function], env=env, cwd=folder, capture_output=True, text=True,
                                  timeout=timeout)
            return name, function, done.returncode, done.stdout[-3000:] + done.stderr[-3000:]
        except subprocess.TimeoutExpired:
            return name, function, "timeout", ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir", nargs="?", default="build-tests")
    parser.add_argument("-j", type=int, default=3)
    parser.add_argument("-R", default="")
    parser.add_argument("--timeout", type=int, default=600)
    args = parser.parse_args()

    jobs = []
    for name, program, extra in ctest_programs(args.build_dir):
        if args.R and not re.search(args.R, name):
            continue
        env = dict(os.environ, **extra)
        for function in functions_of(program, env):
            jobs.append((name, program, env, function))

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        for name, function, code, output in pool.map(lambda j: run_alone(*j, args.timeout), jobs):
            if code != 0:
                failed.append((name, function, code, output))
                print(f"FAILED alone: {name} {function} (exit {code})", flush=True)
    print(f"{len(jobs) - len(failed)} of {len(jobs)} test functions pass alone")
    for name, function, code, output in failed:
        print(f"\n---- {name} {function} (exit {code})\n{output}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
