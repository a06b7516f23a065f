#!/usr/bin/env python3
"""Checks that the libraries stay layered.

Every folder with a CMakeLists.txt that calls qv_library() is one library; its DEPS name the
libraries it may include. The check fails, naming the file and the include, when a source of a
library includes a project header ("engine/...", "platform/...", "game/...") of a library that
is neither itself nor reachable through its DEPS; when DEPS name a library its sources never
include; when the DEPS form a cycle; when the top CMakeLists.txt adds a library before one it
uses, or links libraries itself.

  tools/check-layers.py          check, exit status 1 on any fault
  tools/check-layers.py --uses   print what each library's sources include (to write DEPS)
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROJECT_PREFIXES = ("engine/", "platform/", "game/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:engine|platform|game)/[^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def strip_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def read_libraries():
    """{folder: (name, [project deps])} for every folder whose CMakeLists calls qv_library."""
    libraries = {}
    for top in ("platform", "engine", "game"):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            if "CMakeLists.txt" not in files:
                continue
            with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
                text = strip_comments(f.read())
            m = re.search(r"qv_library\s*\(([^)]*)\)", text, re.S)
            if not m:
                continue
            words = m.group(1).split()
            name, deps, section = words[0], [], None
            for w in words[1:]:
                if w.isupper() and "::" not in w:
                    section = w
                elif section == "DEPS" and w.startswith(("engine_", "platform_", "game_")):
                    deps.append(w)
            folder = os.path.relpath(dirpath, ROOT).replace(os.sep, "/")
            libraries[folder] = (name, deps)
    return libraries


def owner_of(path, folders):
    """The library folder that holds a project path (the longest matching folder)."""
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def library_sources(folder, folders):
    """Sources of the library in folder, without those of a library nested inside it."""
    base = os.path.join(ROOT, folder)
    for dirpath, _, files in os.walk(base):
        rel_dir = os.path.relpath(dirpath, ROOT).replace(os.sep, "/")
        if owner_of(rel_dir + "/x", folders) != folder:
            continue
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield rel_dir + "/" + name


def includes_of(path):
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    for line_no, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            yield line_no, m.group(1)


def find_cycle(graph):
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def closure(name, graph):
    seen, todo = set(), list(graph.get(name, []))
    while todo:
        n = todo.pop()
        if n not in seen:
            seen.add(n)
            todo.extend(graph.get(n, []))
    return seen


def top_level_order():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        text = strip_comments(f.read())
    order = re.findall(r"add_subdirectory\s*\(\s*([^)\s]+)", text)
    links = re.findall(r"target_link_libraries\s*\(\s*(engine_\w+|platform_\w+|game_\w+)", text)
    return order, links


def main():
    libraries = read_libraries()
    folders = list(libraries)
    name_of = {folder: libraries[folder][0] for folder in folders}
    graph = {libraries[folder][0]: libraries[folder][1] for folder in folders}
    faults = []

    known = set(graph)
    for lib, deps in sorted(graph.items()):
        for d in deps:
            if d not in known:
                faults.append(f"{lib}: DEPS names {d}, which is no library of the project")

    cycle = find_cycle(graph)
    if cycle:
        faults.append("DEPS form a cycle: " + " -> ".join(cycle))

    uses = {}
    for folder in sorted(folders):
        lib = name_of[folder]
        allowed = closure(lib, graph) if not cycle else set(graph.get(lib, []))
        used = set()
        for path in library_sources(folder, folders):
            for line_no, inc in includes_of(path):
                target = owner_of(inc, folders)
                if target is None:
                    faults.append(f"{path}:{line_no}: includes \"{inc}\", which is in no library")
                    continue
                target_lib = name_of[target]
                if target_lib == lib:
                    continue
                used.add(target_lib)
                if target_lib not in allowed:
                    faults.append(f"{path}:{line_no}: includes \"{inc}\" of {target_lib}, "
                                  f"which is not among the DEPS of {lib}")
        uses[lib] = used
        for d in graph.get(lib, []):
            if d in known and d not in used:
                faults.append(f"{lib}: DEPS names {d}, but no source of {folder}/ includes it")

    if "--uses" in sys.argv[1:]:
        for lib in sorted(uses):
            print(f"{lib}: {' '.join(sorted(uses[lib]))}")
        return 0

    order, links = top_level_order()
    for lib in links:
        faults.append(f"CMakeLists.txt: links {lib} itself; a library's own DEPS say what it links")
    position = {}
    for i, folder in enumerate(order):
        if folder in name_of:
            position[name_of[folder]] = i
    for folder in folders:
        if folder not in order:
            faults.append(f"CMakeLists.txt: {folder} is not added")
    for lib, deps in sorted(graph.items()):
        for d in deps:
            if lib in position and d in position and position[d] > position[lib]:
                faults.append(f"CMakeLists.txt: {lib} is added before {d}, which it uses")

    if faults:
        for fault in faults:
            print("check-layers: " + fault, file=sys.stderr)
        print(f"check-layers: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print(f"check-layers: {len(folders)} libraries, no include against the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
