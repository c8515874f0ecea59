#!/usr/bin/env python3
"""Checks that every #include stays inside what the including target depends on.

Each CMake target (orbina_library, orbina_test or orbina_native_physics_test, add_library,
add_executable) owns the source files
of its folder (subfolders with a CMakeLists.txt of their own belong to their own targets; sources
named explicitly belong to the target naming them). A quoted include is resolved to a file of the
tree, and so to the target owning it; a few well-known external headers map to the package target
that provides them. The check fails when a target
  - includes a header of a target it does not depend on (its CMake dependencies, followed
    transitively through orbina_library DEPS and PUBLIC links, or a folder it adds to its include
    path),
  - includes an external header without linking the package that provides it,
  - lists a dependency on one of the tree's targets, or on one of those packages, whose headers
    none of its files include,
  - or when the dependencies of the tree's targets form a cycle.

Usage: check-includes.py [--root DIR]   (DIR defaults to the project root)
"""

import argparse
import os
import re
import sys

SOURCE_EXTS = (".cpp", ".cc", ".c", ".h", ".hpp")
# Roots a quoted include is looked up in after the including file's own folder.
INCLUDE_ROOTS = ("src", "tests")
SCANNED_TOPS = ("src", "tests", "tools", "apps", "native", "bench")

# External headers and the package targets (or include-folder variables) that provide them.
EXTERNAL = [
    (re.compile(r"curl/"), {"CURL::libcurl", "orbina_curl_headers"}),
    (re.compile(r"zip\.h$|zipconf\.h$"), {"PkgConfig::LIBZIP"}),
    (re.compile(r"openssl/"), {"OpenSSL::Crypto", "OpenSSL::SSL"}),
    (re.compile(r"png\.h$"), {"PNG::PNG"}),
    (re.compile(r"jpeglib\.h$"), {"JPEG::JPEG"}),
    (re.compile(r"(lua|lualib|lauxlib)\.h(pp)?$"), {"orbina_lua54", "PkgConfig::ORBINA_LUA54"}),
    (re.compile(r"box2d/"), {"box2d::box2d"}),
    (re.compile(r"rapidjson/"), {"${ORBINA_RAPIDJSON_INCLUDE}", "${RAPIDJSON_HEADERS}"}),
    (re.compile(r"gtest/|gmock/"), {"GTest::gtest", "GTest::gmock", "GTest::gtest_main"}),
    (re.compile(r"benchmark/"), {"benchmark::benchmark"}),
    (re.compile(r"^(jni|jvmti)\.h$"), {"JNI::JNI", "JNI::JVM"}),
]

KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "MODULE", "OBJECT", "UNKNOWN", "IMPORTED",
            "GLOBAL", "EXCLUDE_FROM_ALL"}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
COMMAND_RE = re.compile(r"\b(orbina_library|orbina_native_physics_test|orbina_test|add_library|add_executable|target_link_libraries|"
                        r"target_include_directories)\s*\(([^)]*)\)", re.S)


class Target:
    def __init__(self, name, folder):
        self.name = name
        self.folder = folder  # relative to the root, with "/" separators
        self.explicit = []  # source files named in the command, relative to the root
        self.globbed = False  # takes the folder's remaining sources
        self.public = set()  # dependencies passed on to dependants
        self.private = set()  # dependencies of this target alone
        self.include_dirs = set()  # folders (relative to the root) or variables added to its include path
        self.files = []
        self.test = False  # a test executable
        self.implicit = set()  # dependencies the CMake helper adds by itself

    def direct(self):
        return self.public | self.private


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_targets(root):
    targets = {}
    for top in SCANNED_TOPS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d != "build" and not d.startswith("."))
            if "CMakeLists.txt" not in files:
                continue
            rel = os.path.relpath(folder, root).replace(os.sep, "/")
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                text = strip_comments(f.read())
            for command, args in COMMAND_RE.findall(text):
                if command == "orbina_native_physics_test":
                    command = "orbina_test"  # an orbina_test with the native library on its run path
                words = args.split()
                if not words:
                    continue
                name, rest = words[0], words[1:]
                if command in ("orbina_library", "orbina_test", "add_library", "add_executable"):
                    if "INTERFACE" in rest or "IMPORTED" in rest or name in targets:
                        continue  # a package wrapper, or the other branch of an if()
                    t = targets[name] = Target(name, rel)
                    section = "sources"
                    for w in rest:
                        if w in ("DEPS", "SOURCES", "ENVIRONMENT"):
                            section = w
                        elif section == "DEPS":
                            t.public.add(w)
                        elif section in ("sources", "SOURCES") and w.endswith(SOURCE_EXTS):
                            t.explicit.append(os.path.normpath(os.path.join(rel, w)).replace(os.sep, "/"))
                        elif section in ("sources", "SOURCES") and w.startswith("${"):
                            t.globbed = True
                    if command in ("orbina_library", "orbina_test") and section != "SOURCES" and not t.explicit:
                        t.globbed = True
                    t.test = command == "orbina_test" or rel.startswith("tests/")
                    if command == "orbina_test":
                        t.implicit = {"orbina_test_support", "GTest::gmock", "GTest::gtest_main"}
                        t.private |= t.implicit
                elif name in targets:
                    t = targets[name]
                    scope = "PUBLIC" if command == "target_link_libraries" else "PRIVATE"
                    for w in rest:
                        if w in ("PUBLIC", "PRIVATE", "INTERFACE"):
                            scope = w
                        elif command == "target_link_libraries":
                            (t.public if scope == "PUBLIC" else t.private).add(w)
                        else:
                            m = re.match(r"\$\{(PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR)\}/(.+)", w)
                            if m:
                                t.include_dirs.add(m.group(2).rstrip("/"))
                            elif w == "${CMAKE_CURRENT_SOURCE_DIR}":
                                t.include_dirs.add(rel)
                            else:
                                t.include_dirs.add(w)
    return targets


def assign_files(root, targets):
    """Every source file of the scanned folders, mapped to the target owning it."""
    by_folder = {}
    for t in targets.values():
        by_folder.setdefault(t.folder, []).append(t)
    owner = {}
    for t in targets.values():
        for f in t.explicit:
            owner.setdefault(f, t)
    for folder, ts in by_folder.items():
        main = next((t for t in ts if t.globbed), ts[0])
        for sub, dirs, files in os.walk(os.path.join(root, folder)):
            relsub = os.path.relpath(sub, root).replace(os.sep, "/")
            if relsub != folder and relsub in by_folder:
                dirs[:] = []
                continue
            for name in files:
                if name.endswith(SOURCE_EXTS):
                    rel = relsub + "/" + name
                    owner.setdefault(rel, main)
    for f, t in owner.items():
        t.files.append(f)
    return owner


def closure(targets, name, seen=None):
    """`name` and everything it depends on through public links (its own private links included)."""
    out = {name}
    stack = list(targets[name].direct()) if name in targets else []
    while stack:
        d = stack.pop()
        if d in out:
            continue
        out.add(d)
        if d in targets:
            stack.extend(targets[d].public)
    return out


def find_cycle(targets):
    state = {}
    path = []

    def visit(n):
        state[n] = 1
        path.append(n)
        for d in sorted(targets[n].direct()):
            if d not in targets:
                continue
            if state.get(d) == 1:
                return path[path.index(d):] + [d]
            if d not in state:
                found = visit(d)
                if found:
                    return found
        path.pop()
        state[n] = 2
        return None

    for n in sorted(targets):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def resolve(root, including, header, folders):
    here = os.path.dirname(including)
    for base in (here,) + INCLUDE_ROOTS + folders:
        rel = os.path.normpath(os.path.join(base, header)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, rel)):
            return rel
    return None


def check(root):
    targets = read_targets(root)
    owner = assign_files(root, targets)
    problems = []
    cycle = find_cycle(targets)
    if cycle:
        problems.append("the dependencies form a cycle: " + " -> ".join(cycle))
    for t in sorted(targets.values(), key=lambda t: t.name):
        allowed = closure(targets, t.name)
        include_owners = {o.name for f, o in owner.items() if any(f.startswith(d + "/") for d in t.include_dirs)}
        # Folders on the include path: the target's own and those its dependencies publish.
        folders = tuple(sorted({d for n in allowed if n in targets for d in targets[n].include_dirs
                                if not d.startswith("${")}))
        used = set()
        used_packages = set()
        for f in sorted(t.files):
            with open(os.path.join(root, f), encoding="utf-8", errors="replace") as src:
                text = src.read()
            for kind, header in INCLUDE_RE.findall(text):
                target_file = resolve(root, f, header, folders) if kind == '"' else None
                if target_file:
                    o = owner.get(target_file)
                    if o is None or o is t:
                        continue
                    used.add(o.name)
                    # Test executables may share each other's header-only fixtures.
                    shared_fixture = t.test and o.test and target_file.endswith((".h", ".hpp"))
                    if o.name not in allowed and o.name not in include_owners and not shared_fixture:
                        problems.append(f"{f}: includes {header} of {o.name}, which {t.name} does not depend on")
                    continue
                for pattern, providers in EXTERNAL:
                    if pattern.search(header):
                        used_packages |= providers
                        if not (providers & allowed or providers & t.include_dirs):
                            problems.append(f"{f}: includes {header} but {t.name} links none of "
                                            + ", ".join(sorted(providers)))
                        break
                else:
                    if kind == '"':
                        problems.append(f"{f}: includes {header}, which is no file of the tree")
        packages = set().union(*(providers for _, providers in EXTERNAL))
        for d in sorted(t.direct() - t.implicit):
            if (d in targets and d not in used) or (d in packages and d not in used_packages):
                problems.append(f"{t.name} lists {d} but includes none of its headers")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    problems = check(args.root)
    for p in problems:
        print("include check: " + p, file=sys.stderr)
    if problems:
        print(f"include check: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    print("include check: every include is covered by its target's dependencies")
    return 0


if __name__ == "__main__":
    sys.exit(main())
