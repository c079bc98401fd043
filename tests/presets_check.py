#!/usr/bin/env python3
"""Checks that the list of builds is said once, in CMakePresets.json, and
that what repeats it agrees:

  - every build has its four presets, configure, build, test and workflow,
    under one name, and its workflow runs those three;
  - scripts/test-all.sh --list gives the workflows in the presets' order
    (i386 may be left out, with its message);
  - the README's table of workflows lists them in that order, and every
    preset the README names (in a command or in the platform table) exists.

  presets_check.py SOURCE_DIR
"""
import json
import os
import re
import subprocess
import sys

KINDS = ("configurePresets", "buildPresets", "testPresets", "workflowPresets")


def main(argv):
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) == 2 else 2
    root = argv[1]
    failures = []
    fail = failures.append

    with open(os.path.join(root, "CMakePresets.json"), encoding="utf-8") as f:
        presets = json.load(f)
    names = {k: [p["name"] for p in presets.get(k, []) if not p.get("hidden")] for k in KINDS}
    workflows = names["workflowPresets"]
    everything = set().union(*names.values())
    for kind in KINDS:
        for name in sorted(everything - set(names[kind])):
            fail(f"CMakePresets.json: {name} has no {kind[:-len('Presets')]} preset")
    for w in presets.get("workflowPresets", []):
        steps = [(s["type"], s["name"]) for s in w["steps"]]
        if steps[:3] != [("configure", w["name"]), ("build", w["name"]), ("test", w["name"])]:
            fail(f"CMakePresets.json: workflow {w['name']} runs {steps}, not its own three presets")

    run = subprocess.run(["bash", os.path.join(root, "scripts", "test-all.sh"), "--list"],
                         capture_output=True, text=True, timeout=120)
    listed = run.stdout.split()
    left_out = [w for w in workflows if w not in listed]
    if run.returncode != 0:
        fail(f"scripts/test-all.sh --list: exit status {run.returncode}: {run.stderr.strip()}")
    elif [w for w in workflows if w in listed] != listed or not set(listed) <= set(workflows):
        fail(f"scripts/test-all.sh --list gives {listed}, the presets {workflows}")
    elif left_out not in ([], ["i386"]) or (left_out and "i386 left out" not in run.stderr):
        fail(f"scripts/test-all.sh --list leaves out {left_out} ({run.stderr.strip()!r})")

    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    table = re.search(r"^\| workflow \| .*\n\|[-|]+\|\n((?:\|.*\n)+)", readme, re.M)
    if not table:
        fail("README.md: no table of workflows (a header '| workflow | ...')")
    else:
        rows = [line.split("|")[1] for line in table.group(1).splitlines()]
        in_table = [n for cell in rows for n in re.findall(r"`([^`]+)`", cell)]
        if in_table != workflows:
            fail(f"README.md's table of workflows lists {in_table}, the presets {workflows}")
    commands = {
        r"cmake --workflow --preset ([A-Za-z0-9_.-]+)": "workflowPresets",
        r"cmake --build --preset ([A-Za-z0-9_.-]+)": "buildPresets",
        r"ctest --preset ([A-Za-z0-9_.-]+)": "testPresets",
        r"cmake --preset ([A-Za-z0-9_.-]+)": "configurePresets",
    }
    for pattern, kind in commands.items():
        for name in re.findall(pattern, readme):
            if name not in names[kind]:
                fail(f"README.md: '{pattern.split(' (')[0]} {name}': no such {kind[:-7]} preset")
    platforms = re.search(r"^\| processor \| build \|.*\n\|[-|]+\|\n((?:\|.*\n)+)", readme, re.M)
    if platforms:
        for line in platforms.group(1).splitlines():
            for name in re.findall(r"`(?:cmake --workflow --preset )?([^`]+)`", line.split("|")[2]):
                if name not in workflows:
                    fail(f"README.md's platform table names {name}, which is no workflow")

    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print(f"the presets, the test command and the README agree on the workflows: {' '.join(workflows)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
