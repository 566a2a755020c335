#!/usr/bin/env python3
"""Writes each reflected name once: rewrites registrations whose string repeats the C++ name.

  .Field("money", &PlayerMoney::money, ...)   ->  .Field(ENGINE_NAMED(&PlayerMoney::money), ...)
  .Method("AddMoney", &PlayerMoney::AddMoney) ->  .Method(ENGINE_NAMED(&PlayerMoney::AddMoney))
  Register<PlayerMoney>("PlayerMoney")         ->  Register<PlayerMoney>()

A string that differs from the member's or the class's name is a name of its own and is kept.
Safe to run again: only the repeated form is rewritten.

  python3 scripts/name_once.py            # rewrites the tree's sources in place
  python3 scripts/name_once.py --check    # lists what it would rewrite; exit 1 if anything
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ("engine", "kits", "hunt", "mission", "economy", "shell", "app", "frontend", "tests",
           "bench")

MEMBER = re.compile(
    r'\.(Field|Method)\(\s*"(?P<name>\w+)"\s*,\s*(?P<ptr>&(?:\w+::)+(?P<last>\w+))(?=\s*[,)])')
REGISTER = re.compile(r'Register<(?P<type>(?:\w+::)*(?P<last>\w+))>\(\s*"(?P<name>\w+)"\s*\)')


def sources():
    try:
        out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "--", *FOLDERS],
                             cwd=ROOT, check=True, capture_output=True, text=True).stdout
        names = [ROOT / n for n in out.splitlines()]
    except (OSError, subprocess.CalledProcessError):
        names = [p for f in FOLDERS for p in (ROOT / f).rglob("*")]
    return sorted(p for p in names if p.suffix in (".cpp", ".hpp") and p.is_file())


def rewrite(text):
    count = 0

    def member(m):
        nonlocal count
        if m.group("name") != m.group("last"):
            return m.group(0)
        count += 1
        return f'.{m.group(1)}(ENGINE_NAMED({m.group("ptr")})'

    def register(m):
        nonlocal count
        if m.group("name") != m.group("last"):
            return m.group(0)
        count += 1
        return f'Register<{m.group("type")}>()'

    text = MEMBER.sub(member, text)
    text = REGISTER.sub(register, text)
    return text, count


def main():
    check = "--check" in sys.argv[1:]
    total = 0
    for path in sources():
        text = path.read_text()
        new, count = rewrite(text)
        if count == 0:
            continue
        total += count
        print(f"{path.relative_to(ROOT)}: {count}")
        if not check:
            path.write_text(new)
    print(f"name-once: {total} registration(s) {'to rewrite' if check else 'rewritten'}")
    return 1 if check and total else 0


if __name__ == "__main__":
    sys.exit(main())
