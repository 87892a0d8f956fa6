#!/usr/bin/env python3
"""Shows that the layering check fails: each kind of violation is planted in a scratch copy of
the tree (or of its layers file), and the check must fail naming it; the copy as it is, and
includes that only a comment holds, must pass. With a compiler and the build's include
folders, an include that points up must also fail to compile.

  layering_selftest.py SOURCE_DIR LAYERS_FILE [CXX INCLUDE_FOLDERS]
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "layering_test.py")

# (what, file, text added at its top, what the check must say)
PLANTED = [
    ("an indented include pointing up", "display/port_link.cpp",
     '  #include "shell/tray_menu.h"\n', "display/port_link.cpp:1: includes \"shell/tray_menu.h\" of shell/"),
    ("a spaced <...> include pointing up", "graphics/draw_line.cpp",
     "#  include <monitor/system_info.h>\n", "graphics/draw_line.cpp:1: includes <monitor/system_info.h> of monitor/"),
    ("an include pointing up from a header", "tray/system_tray.h",
     '#include "dialogs/frm_about.h"\n', "tray/system_tray.h:1: includes \"dialogs/frm_about.h\" of dialogs/"),
    ("an include sideways", "virtual_display/pbm.cpp",
     '#include "monitor/system_info.h"\n', "of monitor/, but virtual_display/ may only include"),
    ("a relative include out of the folder", "display/port_link.cpp",
     '#include "../shell/tray_menu.h"\n', "display/port_link.cpp:1: includes \"../shell/tray_menu.h\" of shell/"),
    ("a relative include into a platform below", "platform/failure.cpp",
     '#include "linux/linux_port.h"\n', "of platform/linux/, but platform/ may only include"),
    ("a library including a test double", "shell/application.cpp",
     '#include "tests/support/fake_port.h"\n', "of tests/support/, but shell/ may only include"),
    ("an include of a file no library holds", "monitor/cpu_graph.cpp",
     '#include "tests/shell/shell_rig.h"\n', "which no library's folder holds"),
    ("an operating-system header in the core", "display/port_link.cpp",
     "#include <unistd.h>\n", "display/ is portable, but includes <unistd.h>"),
    ("a toolkit header in the core", "shell/tray_menu.cpp",
     "#include <QApplication>\n", "shell/ is portable, but includes <QApplication>"),
    ("a header looked for with __has_include in the core", "platform/failure.cpp",
     "#if __has_include(<windows.h>)\n#endif\n", "platform/ is portable, but includes <windows.h>"),
    ("a test for Windows in the core", "graphics/load_font.cpp",
     "#ifdef _WIN32\n#endif\n", "graphics/ is portable, but tests for a platform (_WIN32)"),
    ("a test for Linux in the core", "monitor/cpu_graph.cpp",
     "#if defined(__linux__)\n#endif\n", "monitor/ is portable, but tests for a platform (__linux__)"),
    ("an include whose file a macro names", "app_support/forms.cpp",
     "#define HEADER <unistd.h>\n#include HEADER\n", "an include whose file a macro names"),
    ("a tool including the application layer", "tools/lumeroth-font.cpp",
     '#include "shell/application.h"\n', "of shell/, but tools/ may only include"),
]

# (what, change to the layers file's lines, what the check must say)
DECLARED = [
    ("dependencies that go round",
     lambda line: line.rstrip("\n") + " display\n" if line.startswith("platform |") else line,
     "go round: platform -> display -> platform"),
    ("a dependency on a folder no library has",
     lambda line: line.rstrip("\n") + " nowhere\n" if line.startswith("display |") else line,
     "display: depends on nowhere, which no library has"),
]

# (what, text in ARCHITECTURE.md, its replacement, what the check must say)
MAP = [
    ("a row that allows less than the build", "| `graphics/` | `display/`, `platform/` |",
     "| `graphics/` | `platform/` |", "graphics/ does not match the build: the build lets it include display"),
    ("a row that allows more than the build", "| `dialogs/` | `tray/` and below |",
     "| `dialogs/` | `shell/` and below |", "the table lets it include shell"),
    ("a library without a row", "| `tools/` | `virtual_display/`, `graphics/` and below |\n",
     "", "the table has no row for tools/"),
]

# Includes that only a comment holds: the check must pass.
COMMENTED = [
    ("display/port_link.cpp", '// #include "shell/tray_menu.h"\n'),
    ("shell/tray_menu.cpp", "/* #include <QApplication>\n   #ifdef _WIN32 */\n"),
]


def run_check(root, layers):
    result = subprocess.run([sys.executable, CHECK, root, layers], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


class Planted:
    """Changes a file of the scratch copy for as long as the block runs."""

    def __init__(self, path, change):
        self.path, self.change = path, change

    def __enter__(self):
        with open(self.path) as f:
            self.original = f.read()
        with open(self.path, "w") as f:
            f.write(self.change(self.original))

    def __exit__(self, *exc):
        with open(self.path, "w") as f:
            f.write(self.original)


def main(argv):
    if len(argv) not in (3, 5):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source, layers_file = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    failures = []

    def expect(what, status, output, fails, says=None):
        if fails and (status == 0 or (says and says not in output)):
            failures.append(f"{what}: the check should fail saying '{says}', it said:\n{output}")
        elif not fails and status != 0:
            failures.append(f"{what}: the check should pass, it said:\n{output}")
        else:
            print(f"ok: {what}")

    with tempfile.TemporaryDirectory() as scratch:
        root = os.path.join(scratch, "tree")
        shutil.copytree(source, root, symlinks=True,
                        ignore=lambda d, names: [n for n in names
                                                 if d == source and n in ("build", ".git")])
        layers = os.path.join(scratch, "layers.txt")
        shutil.copy(layers_file, layers)

        status, output = run_check(root, layers)
        expect("the tree as it is", status, output, fails=False)
        for path, text in COMMENTED:
            with Planted(os.path.join(root, path), lambda old, text=text: text + old):
                status, output = run_check(root, layers)
            expect(f"a commented-out include in {path}", status, output, fails=False)

        for what, path, text, says in PLANTED:
            if not os.path.exists(os.path.join(root, path)):
                failures.append(f"{what}: {path} is not in the tree; plant it elsewhere")
                continue
            with Planted(os.path.join(root, path), lambda old, text=text: text + old):
                status, output = run_check(root, layers)
            expect(what, status, output, fails=True, says=says)

        for what, change, says in DECLARED:
            with Planted(layers, lambda old, change=change:
                         "".join(change(line) for line in old.splitlines(True))):
                status, output = run_check(root, layers)
            expect(what, status, output, fails=True, says=says)

        for what, old_text, new_text, says in MAP:
            architecture = os.path.join(root, "ARCHITECTURE.md")
            with open(architecture) as f:
                if old_text not in f.read():
                    failures.append(f"{what}: ARCHITECTURE.md has no '{old_text.strip()}'")
                    continue
            with Planted(architecture, lambda old, a=old_text, b=new_text: old.replace(a, b)):
                status, output = run_check(root, layers)
            expect(what, status, output, fails=True, says=says)

        if len(argv) == 5:
            compile_checks(argv[3], argv[4], source, scratch, failures)

    for failure in failures:
        print("FAILED " + failure, file=sys.stderr)
    if failures:
        return 1
    print("layering self-test: every planted violation fails the check")
    return 0


def compile_checks(compiler, include_folders, source, scratch, failures):
    """A library's source sees only its own folder and those below it: the display library's
    port link compiles as it is, and not with an include of the shell's."""
    original = os.path.join(source, "display", "port_link.cpp")
    copy = os.path.join(scratch, "compile", "display", "port_link.cpp")
    os.makedirs(os.path.dirname(copy))
    with open(original) as f:
        text = f.read()
    command = [compiler, "-std=c++20", "-fsyntax-only",
               "-I", os.path.join(include_folders, "lumeroth_display"), copy]
    for what, planted, should_build in [
            ("the display library's source as it is", "", True),
            ("an include of the shell's used only by a static_assert",
             '#include "shell/tray_menu.h"\nstatic_assert(sizeof(lumeroth::TrayMenu) > 0);\n',
             False)]:
        with open(copy, "w") as f:
            f.write(planted + text)
        result = subprocess.run(command, capture_output=True, text=True)
        built = result.returncode == 0
        if built != should_build:
            failures.append(f"compiling {what}: expected it to "
                            f"{'build' if should_build else 'fail'}:\n{result.stderr}")
        else:
            print(f"ok: compiling {what} {'builds' if built else 'fails'}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
