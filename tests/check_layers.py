#!/usr/bin/env python3
"""Checks that the build keeps the house's layers: compiled with the flags of a folder's own sources (from
compile_commands.json), a header of a folder it may use is found, and a header of any other folder is not.

Usage: check_layers.py BUILD_DIR SOURCE_DIR
"""
import json
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

# Which folders each folder of src/ may include (its own among them): the layer picture of the README.
ALLOWED = {
    "base": {"base"},
    "library": {"base", "library"},
    "config": {"base", "config"},
    "gfx": {"base", "gfx"},
    "covers": {"base", "library", "gfx", "covers"},
    "audio": {"base", "library", "audio"},
    "ui_elements": {"base", "config", "gfx", "ui_elements"},
    "screens": {"base", "library", "config", "gfx", "covers", "audio", "ui_elements", "screens"},
    "remote": {"base", "remote"},
    "app": {"base", "library", "config", "gfx", "covers", "audio", "ui_elements", "screens", "remote", "app"},
}


def flags_of(commands, src, folder):
    """The compile flags of one source file of the folder, without its source, output and dependency files."""
    for entry in commands:
        path = Path(entry["file"])
        if path.parent == src / folder and path.suffix == ".cpp":
            args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
            out, skip = [], False
            for a in args[1:]:
                if skip:
                    skip = False
                    continue
                if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
                    skip = True
                    continue
                if a in ("-MD", "-MMD") or a == entry["file"]:
                    continue
                out.append(a)
            return args[0], out, entry["directory"]
    return None


def main():
    build, src = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve() / "src"
    commands = json.loads((build / "compile_commands.json").read_text())
    folders = sorted(p.name for p in src.iterdir() if p.is_dir())
    if set(folders) != set(ALLOWED):
        print(f"check_layers: the folders of src/ are {folders}; this check knows {sorted(ALLOWED)}")
        return 1
    # One header of each folder stands for the folder.
    probe = {f: sorted((src / f).glob("*.hpp"))[0].name for f in folders}
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for layer in folders:
            found = flags_of(commands, src, layer)
            if found is None:
                print(f"check_layers: no compile command for a source of src/{layer}/")
                failures += 1
                continue
            compiler, flags, directory = found
            for other in folders:
                unit = Path(tmp) / f"{layer}_{other}.cpp"
                unit.write_text(f'#include "{other}/{probe[other]}"\n')
                run = subprocess.run([compiler, *flags, "-fsyntax-only", str(unit)], cwd=directory,
                                     capture_output=True, text=True)
                builds = run.returncode == 0
                allowed = other in ALLOWED[layer]
                if builds != allowed:
                    failures += 1
                    what = "builds" if builds else "does not build"
                    print(f"src/{layer}/ including {other}/{probe[other]} {what}, but it "
                          f"{'may' if allowed else 'may not'}")
                    if not builds:
                        print(run.stderr[-2000:])
    print(f"check_layers: {len(folders)} folders, {failures} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
