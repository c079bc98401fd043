#!/usr/bin/env python3
"""Finds the pipelines that fail by chance in the shell scripts that set
pipefail.

A reader that stops before the end of its input (grep -q, grep with its
output on /dev/null, head, sed's q, awk's exit, read, true...) closes the
pipe while the writer may still be writing: the writer then dies of SIGPIPE
(status 141), and pipefail makes that the pipeline's status.  Whether it
happens depends on how the two processes are scheduled, so such a test
passes alone and fails now and then under load.  Read the writer's output
into a variable or a file first, or use a reader that reads to the end.

  pipe_reader_check.py SOURCE_DIR   checks every shell script under SOURCE_DIR
  pipe_reader_check.py --self-test  checks the checker on its table of cases

First the table of cases, then every script: exit 0 when nothing is found,
1 with one line per pipeline otherwise.
"""
import os
import re
import shlex
import sys

SKIPPED_DIRS = {".git", "build", "node_modules", "__pycache__", "dist", "output"}
SETS_PIPEFAIL = re.compile(r"^\s*set\s+[^#\n]*\bpipefail\b", re.M)


def pipeline_stages(text):
    """Yields (line, stage) for every command that reads a pipe: the text
    after a '|' up to the end of its command, with quotes, command
    substitutions, comments and here-documents understood."""
    i, n, line = 0, len(text), 1
    # Frames: ["code", buffer, after_pipe, pipe_line, paren_depth] or ["'"] or ['"'].
    stack = [["code", [], False, 0, 0]]
    heredocs = []

    def emit(chars):
        # Every open command sees the characters of what it holds.
        for f in stack:
            if f[0] == "code":
                f[1].append(chars)

    def opens_substitution(at):
        if text.startswith("$(", at) and not text.startswith("$((", at):
            emit("$(")
            stack.append(["code", [], False, 0, 0])
            return True
        return False

    def finish(frame):
        stage = "".join(frame[1]).strip()
        if frame[2] and stage:
            found.append((frame[3], stage))
        frame[1], frame[2] = [], False

    found = []
    while i < n:
        c = text[i]
        top = stack[-1]
        if c == "\n":
            line += 1
        if top[0] in "'\"" and c == top[0]:
            stack.pop()
        elif top[0] == "'":
            pass
        elif c == "\\" and i + 1 < n:
            # An escaped character; in code, an escaped line break joins two lines.
            joined = top[0] == "code" and text[i + 1] == "\n"
            emit(" " if joined else text[i : i + 2])
            line += text[i + 1] == "\n"
            i += 2
            continue
        elif opens_substitution(i):
            i += 2
            continue
        if top[0] != "code":
            emit(c)
            i += 1
            continue
        if c == "#" and (i == 0 or text[i - 1] in " \t\n;|&("):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if c in "'\"":
            stack.append([c])
        elif c == "(":
            top[4] += 1
        elif c == ")":
            if top[4] == 0 and len(stack) > 1:
                finish(top)
                stack.pop()
                emit(c)
                i += 1
                continue
            top[4] = max(0, top[4] - 1)
        elif text.startswith("<<", i) and not text.startswith("<<<", i):
            m = re.match(r"<<(-?)\s*(['\"]?)([A-Za-z_][A-Za-z0-9_]*)\2", text[i:])
            if m:
                heredocs.append((m.group(1) == "-", m.group(3)))
        elif c == "|":
            if text.startswith("||", i):
                finish(top)
                i += 2
                continue
            finish(top)
            top[2], top[3] = True, line
            i += 2 if text.startswith("|&", i) else 1
            continue
        elif c in ";&" or c == "\n":
            if c == "\n" and not "".join(top[1]).strip():
                pass  # a line break right after a '|' or an operator continues it
            else:
                finish(top)
            if c == "\n" and heredocs:
                # Skip the bodies of the here-documents this line opened.
                i += 1
                for strip_tabs, word in heredocs:
                    while i < n:
                        end = text.find("\n", i)
                        end = n if end < 0 else end
                        body_line = text[i:end]
                        i = end + 1
                        line += 1
                        if (body_line.lstrip("\t") if strip_tabs else body_line) == word:
                            break
                heredocs = []
                continue
            i += 1
            continue
        emit(c)
        i += 1
    finish(stack[0])
    return found


def words_of(stage):
    try:
        words = shlex.split(stage, comments=False, posix=True)
    except ValueError:
        words = stage.split()
    while words and (re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0]) or words[0] in
                     ("command", "exec", "!", "time", "{", "(")):
        words = words[1:]
    return words


def early_exit(stage):
    """Why the command that reads this pipe may stop before its end, or None."""
    words = words_of(stage)
    if not words:
        return None
    name, args = os.path.basename(words[0]).lstrip("\\"), words[1:]
    options = []
    for a in args:
        if a == "--":
            break
        if a.startswith("-") and len(a) > 1:
            options.append(a)
    if name in ("grep", "egrep", "fgrep", "zgrep"):
        for o in options:
            if o.startswith("--"):
                if o.split("=")[0] in ("--quiet", "--silent", "--max-count", "--files-with-matches",
                                       "--files-without-match"):
                    return f"grep {o} stops at its first match"
            elif re.search(r"[qlLm]", o[1:]) and not o.startswith("-e"):
                return f"grep {o} stops at its first match"
        if re.search(r"(^|[\s;])(1?>|&>)\s*/dev/null", stage):
            return "grep with its output on /dev/null stops at its first match"
    elif name == "head":
        negative = any(re.match(r"^-[nc]-", a) or a.startswith("--lines=-") or
                       a.startswith("--bytes=-") for a in args) or \
            any(a in ("-n", "-c") and b.startswith("-") for a, b in zip(args, args[1:]))
        if not negative:
            return "head stops after its first lines"
    elif name == "sed":
        scripts, take = [], False
        for a in args:
            if take:
                scripts.append(a)
                take = False
            elif a in ("-e", "--expression"):
                take = True
            elif not a.startswith("-"):
                scripts.append(a)
                if "-e" not in args:
                    break
        if any(re.search(r"(^|[\d;{}\s$/!])[qQ]\s*\d*\s*($|[;}\s])", s) for s in scripts):
            return "sed's q stops reading"
    elif name in ("awk", "gawk", "mawk"):
        if any(re.search(r"\bexit\b", a) for a in args if not a.startswith("-")):
            return "awk's exit stops reading"
    elif name == "read":
        return "read takes one line"
    elif name in ("mapfile", "readarray") and any(o.startswith("-n") for o in options):
        return f"{name} -n stops after its count"
    elif name in ("true", "false", ":", "exit"):
        return f"{name} reads nothing"
    elif name == "dd" and any(a.startswith("count=") for a in args):
        return "dd count= stops after its count"
    elif name in ("od", "hexdump", "xxd") and any(re.match(r"^-[Nnl]", o) for o in options):
        return f"{name} stops after its count"
    return None


def findings(text):
    if not SETS_PIPEFAIL.search(text):
        return []
    return [(line, stage, why) for line, stage in pipeline_stages(text)
            if (why := early_exit(stage))]


def is_shell_script(path):
    if path.endswith((".sh", ".bash")):
        return True
    if "." in os.path.basename(path):
        return False
    try:
        with open(path, "rb") as f:
            first = f.readline(200)
    except OSError:
        return False
    return re.match(rb"#!\s*\S*(/|env\s+)(ba)?sh\b", first) is not None


# (script, whether it must be reported)
CASES = [
    ("set -o pipefail\nninja -t targets all | grep -q '^x:' || fail", True),
    ("set -euo pipefail\nnm -D lib.so | grep -Eqx ' f@@V1' || exit 1", True),
    ("set -uo pipefail\nif objdump -d x |\n    grep -c y >/dev/null; then :; fi", True),
    ("set -euo pipefail\nfail \"differs: $(diff a b | head -5)\"", True),
    ("set -euo pipefail\nfirst=$(prog \\\n  | sed -n '1{p;q}')", True),
    ("set -euo pipefail\nprog | sed 3q", True),
    ("set -euo pipefail\nline=$(grep -n x f | awk -F: '{print $1; exit}')", True),
    ("set -euo pipefail\nprog | IFS= read -r first", True),
    ("set -euo pipefail\nyes | head -c 10 >f", True),
    # Readers that read to the end, pipes that are not pipes, and no pipefail.
    ("set -euo pipefail\nout=$(ninja -t targets all)\ngrep -q '^x:' <<<\"$out\"", False),
    ("set -euo pipefail\ngrep -E 'a|b' f | sort | uniq -c", False),
    ("set -euo pipefail\nprog 2>/dev/null | grep -c x", False),
    ("set -euo pipefail\nprog | grep x 2>/dev/null >list", False),
    ("set -euo pipefail\n[ -s f ] || grep -q x f", False),
    ("set -euo pipefail\n# prog | grep -q x\necho 'a | head'", False),
    ("set -euo pipefail\ncat <<EOF\nprog | head -1\nEOF\nprog | sed -n 2p", False),
    ("set -euo pipefail\nprog | head -n -1 | tail -1", False),
    ("set -euo pipefail\nprog | sed 's/quit/Q/' | awk '{n++} END {print n}'", False),
    ("prog | grep -q x", False),
]


def self_test():
    wrong = 0
    for script, reported in CASES:
        got = findings(script)
        if bool(got) != reported:
            wrong += 1
            print(f"FAIL: {'missed' if reported else 'reported'}: {script!r} {got}")
    return wrong


def main(argv):
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) == 2 else 2
    if self_test():
        return 1
    if argv[1] == "--self-test":
        print("the checker judges its table of cases right")
        return 0
    root, problems, scripts = argv[1], [], 0
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build"))
        for name in sorted(files):
            path = os.path.join(folder, name)
            if not is_shell_script(path):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            scripts += 1
            for line, stage, why in findings(text):
                problems.append(f"{os.path.relpath(path, root)}:{line}: '| {stage}': {why}")
    for p in problems:
        print("FAIL:", p)
    if problems:
        print("Read the writer's output into a variable or a file first, "
              "or use a reader that reads to the end.")
        return 1
    print(f"no pipeline of the {scripts} shell scripts can fail by its reader stopping early")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
