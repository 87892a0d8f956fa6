#!/usr/bin/env python3
"""Checks the layering: the libraries' dependencies as the build declares them, the map in
ARCHITECTURE.md, and every include of every source in a library's folder.

  layering_test.py SOURCE_DIR LAYERS_FILE

LAYERS_FILE (layers.txt, written by CMake) has a line per library:
  FOLDER | portable or system | SYSTEM HEADERS | FOLDERS OF ITS DEPENDENCIES

Fails, naming each finding, when
- the dependencies name a folder no library has, or go round in a cycle;
- ARCHITECTURE.md's table "Folder | May include" lacks a library's folder, or lets it include
  other folders than its dependencies do (followed down);
- a source includes, in any form (indented, spaced, <...> or "...", __has_include), a file of
  a folder its library may not include, or a file outside every library's folder;
- a portable library's source includes a header that is neither the standard library's nor
  one of the system headers its library names, or tests for a platform (_WIN32, __linux__...).
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".ipp")

# The C++ standard library's headers, with the C library's in their C++ form.
STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype deque exception execution expected filesystem format forward_list fstream functional
future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
map memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
version
""".split())

# Macros that name an operating system, a compiler's target or a toolkit.
PLATFORM_MACROS = re.compile(
    r"\b(_WIN32|_WIN64|WIN32|_WINDOWS|__WINDOWS__|__MINGW32__|__MINGW64__|__CYGWIN__|_MSC_VER|"
    r"__linux__|__linux|__gnu_linux__|__unix__|__unix|__APPLE__|__MACH__|__FreeBSD__|"
    r"__ANDROID__|_POSIX_VERSION|QT_VERSION|Q_OS_\w+)\b")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')
HAS_INCLUDE = re.compile(r'__has_include\s*\(\s*([<"])([^>"]*)[>"]\s*\)')
COMPUTED_INCLUDE = re.compile(r"^\s*#\s*include\s*[^\s<\"]")


def strip_comments(text):
    """The text with its comments blanked and its line breaks kept, so lines keep their
    numbers. String literals are kept as they are."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            while i < n and text[i] != "\n":
                i += 1
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Layers:
    def __init__(self, path):
        self.deps, self.portable, self.system_headers = {}, {}, {}
        with open(path) as f:
            for line in f:
                if not line.strip():
                    continue
                folder, kind, headers, deps = (part.strip() for part in line.split("|"))
                self.deps[folder] = deps.split()
                self.portable[folder] = kind == "portable"
                self.system_headers[folder] = set(headers.split())

    def folders(self):
        return list(self.deps)

    def closure(self, folder):
        """The folder and every folder it may include, its dependencies followed down."""
        seen, todo = [folder], [folder]
        while todo:
            for dep in self.deps.get(todo.pop(), []):
                if dep not in seen:
                    seen.append(dep)
                    todo.append(dep)
        return set(seen)

    def cycles(self):
        """Each cycle in the dependencies, as the folders round it."""
        found, state = [], {}

        def visit(folder, path):
            state[folder] = "open"
            for dep in self.deps.get(folder, []):
                if state.get(dep) == "open":
                    found.append(path[path.index(dep):] + [dep])
                elif dep not in state:
                    visit(dep, path + [dep])
            state[folder] = "done"

        for folder in self.deps:
            if folder not in state:
                visit(folder, [folder])
        return found


def check_declared(layers, findings):
    for folder, deps in layers.deps.items():
        for dep in deps:
            if dep not in layers.deps:
                findings.append(f"{folder}: depends on {dep}, which no library has")
    for cycle in layers.cycles():
        findings.append("the libraries' dependencies go round: " + " -> ".join(cycle))


def architecture_table(path):
    """ARCHITECTURE.md's table: for each folder row, the folders it names, each with whether
    "and below" follows it."""
    rows = {}
    with open(path) as f:
        lines = f.read().splitlines()
    try:
        start = next(i for i, line in enumerate(lines)
                     if re.match(r"^\|\s*Folder\s*\|\s*May include\s*\|", line))
    except StopIteration:
        return None
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) < 2:
            continue
        names = [name.rstrip("/") for name in re.findall(r"`([^`]+)`", cells[0])]
        allowed = [(m.group(1).rstrip("/"), bool(m.group(2)))
                   for m in re.finditer(r"`([^`]+)`(\s+and below)?", cells[1])]
        for name in names:
            rows[name] = allowed
    return rows


def check_architecture(layers, rows, findings):
    if rows is None:
        findings.append("ARCHITECTURE.md: no table | Folder | May include |")
        return
    built = set(layers.folders())

    def said(folder, seen=()):
        allowed = {folder}
        for name, below in rows.get(folder, []):
            if name not in built:
                continue  # a folder this build has no library of (the other platform)
            allowed.add(name)
            if below and name not in seen:
                allowed |= said(name, seen + (folder,))
        return allowed

    for folder in layers.folders():
        if folder not in rows:
            findings.append(f"ARCHITECTURE.md: the table has no row for {folder}/")
            continue
        doc, build = said(folder), layers.closure(folder)
        if doc != build:
            parts = []
            if build - doc:
                parts.append("the build lets it include " + ", ".join(sorted(build - doc)))
            if doc - build:
                parts.append("the table lets it include " + ", ".join(sorted(doc - build)))
            findings.append(f"ARCHITECTURE.md: {folder}/ does not match the build: "
                            + "; ".join(parts))


def owner(folders, path):
    """The library folder a repository path belongs to (the deepest one holding it)."""
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def check_sources(layers, root, others, findings):
    """`others`: the folders of libraries this build does not have (the other platform's);
    they are not part of the folder that holds them."""
    folders = layers.folders()
    known = folders + sorted(others)
    for folder in folders:
        allowed = layers.closure(folder)
        portable = layers.portable[folder]
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            rel_base = os.path.relpath(base, root)
            # A folder below that is a library of its own is checked as that library.
            dirs[:] = sorted(d for d in dirs
                             if os.path.join(rel_base, d) not in folders
                             and os.path.join(rel_base, d) not in others)
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    check_file(layers, root, known, folder, allowed, portable,
                               os.path.join(rel_base, name), findings)


def check_file(layers, root, known, folder, allowed, portable, rel, findings):
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        text = strip_comments(f.read())
    here = os.path.dirname(rel)
    for number, line in enumerate(text.splitlines(), 1):
        where = f"{rel}:{number}"
        includes = []
        m = INCLUDE.match(line)
        if m:
            includes.append((m.group(1), m.group(2).strip()))
        elif COMPUTED_INCLUDE.match(line):
            findings.append(f"{where}: an include whose file a macro names cannot be checked")
        includes += [(m.group(1), m.group(2).strip()) for m in HAS_INCLUDE.finditer(line)]
        for form, target in includes:
            check_include(layers, root, known, folder, allowed, portable, here, where, form,
                          target, findings)
        if portable:
            macro = PLATFORM_MACROS.search(line)
            if macro:
                findings.append(f"{where}: {folder}/ is portable, but tests for a platform "
                                f"({macro.group(1)})")


def resolve(root, here, form, target):
    """The repository path an include names, or None for a header from outside the tree.
    A quoted include is looked for beside the file first, as the compiler does."""
    candidates = []
    if form == '"':
        candidates.append(os.path.normpath(os.path.join(here, target)))
    candidates.append(os.path.normpath(target))
    for candidate in candidates:
        if candidate.startswith(".."):
            continue
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check_include(layers, root, known, folder, allowed, portable, here, where, form, target,
                  findings):
    shown = f"{form}{target}{'>' if form == '<' else chr(34)}"
    path = resolve(root, here, form, target)
    if path is None:
        if portable and target not in STANDARD_HEADERS and \
                target not in layers.system_headers[folder]:
            findings.append(f"{where}: {folder}/ is portable, but includes {shown}, "
                            "which is not the standard library's")
        return
    target_folder = owner(known, path)
    if target_folder is None:
        findings.append(f"{where}: includes {shown} ({path}), which no library's folder holds")
    elif target_folder not in allowed:
        findings.append(f"{where}: includes {shown} of {target_folder}/, but {folder}/ may "
                        f"only include {', '.join(sorted(allowed))}")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root, layers_file = argv[1], argv[2]
    layers = Layers(layers_file)
    findings = []
    check_declared(layers, findings)
    rows = architecture_table(os.path.join(root, "ARCHITECTURE.md"))
    check_architecture(layers, rows, findings)
    # The table's other library folders inside this build's (the other platform's) belong to
    # no library here.
    built = layers.folders()
    others = {row for row in rows or {}
              if row not in built and any(row.startswith(folder + "/") for folder in built)}
    check_sources(layers, root, others, findings)
    for finding in findings:
        print(finding, file=sys.stderr)
    if findings:
        print(f"layering: {len(findings)} finding(s)", file=sys.stderr)
        return 1
    print(f"layering: {len(layers.folders())} libraries, every include points down, "
          "the portable ones include the standard library only, ARCHITECTURE.md agrees")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
