#!/usr/bin/env python3
"""Renders the checkpoint voice's words as speech: assets/sounds/voice_<word>.wav.

    python3 tools/make_voice.py        # needs espeak-ng (Debian package espeak-ng)

The files are committed, so a machine without espeak-ng plays them too; run this again only
when the words change. Names follow the game's sound names: "Not Bad" -> voice_not_bad.
"""
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "sounds"

# The checkpoint voice's words of praise, in the voice's order.
WORDS = ["Awesome", "Amazing", "Bang-up", "Great", "Groovy", "Not Bad", "Good", "Hot", "Good Enough",
         "Super", "You Rock"]


def sound_name(word):
    return "voice_" + re.sub(r"[^a-z0-9]", "_", word.lower())


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for word in WORDS:
        path = OUT / f"{sound_name(word)}.wav"
        # A clear, slightly quick announcer: English, speed 150 words a minute, pitch up a little.
        cmd = ["espeak-ng", "-v", "en-us", "-s", "150", "-p", "55", "-a", "180", "-w", str(path), word + "!"]
        try:
            subprocess.run(cmd, check=True, capture_output=True)
        except FileNotFoundError:
            sys.exit("espeak-ng is not installed (apt-get install espeak-ng)")
        print(path.relative_to(ROOT), path.stat().st_size, "bytes")


if __name__ == "__main__":
    main()
