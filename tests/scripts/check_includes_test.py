"""The include check on small trees built for each case."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes.py")

# Three libraries bottom up: a, b over a, c over b; each includes its own header and the one below.
BASE = {
    "src/a/CMakeLists.txt": "orbina_library(lib_a)\n",
    "src/a/A.h": "#pragma once\n#include <vector>\n",
    "src/a/A.cpp": '#include "a/A.h"\n',
    "src/b/CMakeLists.txt": "orbina_library(lib_b DEPS lib_a)\n",
    "src/b/B.h": '#pragma once\n#include "a/A.h"\n',
    "src/b/B.cpp": '#include "b/B.h"\n',
    "src/b/inner/CMakeLists.txt": "orbina_library(lib_b_inner DEPS lib_b CURL::libcurl)\n",
    "src/b/inner/Inner.cpp": '#include <curl/curl.h>\n#include "b/B.h"\n',
    "src/c/CMakeLists.txt": "orbina_library(lib_c DEPS lib_b)\n",
    "src/c/C.cpp": '#include "a/A.h"  // through lib_b\n#include "b/B.h"\n',
    "tests/c/CMakeLists.txt": "orbina_test(c_tests DEPS lib_c)\n",
    "tests/c/CTest.cpp": '#include <gtest/gtest.h>\n#include "c/C.h"\n',
    "src/c/C.h": "#pragma once\n",
}


class CheckIncludes(unittest.TestCase):
    def run_on(self, changes):
        with tempfile.TemporaryDirectory() as root:
            files = dict(BASE)
            files.update(changes)
            for rel, text in files.items():
                if text is None:
                    continue
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(textwrap.dedent(text))
            done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
            return done.returncode, done.stderr

    def assertRefused(self, changes, message):
        code, err = self.run_on(changes)
        self.assertEqual(code, 1, err)
        self.assertIn(message, err)

    def test_a_layered_tree_passes(self):
        code, err = self.run_on({})
        self.assertEqual(code, 0, err)

    def test_an_upward_include_fails(self):
        self.assertRefused({"src/a/A.cpp": '#include "a/A.h"\n#include "c/C.h"\n'},
                           "src/a/A.cpp: includes c/C.h of lib_c, which lib_a does not depend on")

    def test_an_include_of_a_sibling_subfolder_library_fails(self):
        self.assertRefused({"src/c/C.cpp": '#include "b/B.h"\n#include "b/inner/Inner.h"\n',
                            "src/b/inner/Inner.h": "#pragma once\n"},
                           "includes b/inner/Inner.h of lib_b_inner, which lib_c does not depend on")

    def test_a_cycle_fails(self):
        self.assertRefused({"src/a/CMakeLists.txt": "orbina_library(lib_a DEPS lib_c)\n",
                            "src/a/A.cpp": '#include "a/A.h"\n#include "c/C.h"\n'},
                           "the dependencies form a cycle")

    def test_a_dependency_nothing_uses_fails(self):
        self.assertRefused({"src/c/CMakeLists.txt": "orbina_library(lib_c DEPS lib_b lib_b_inner)\n"},
                           "lib_c lists lib_b_inner but includes none of its headers")

    def test_a_package_nothing_uses_fails(self):
        self.assertRefused({"src/c/CMakeLists.txt": "orbina_library(lib_c DEPS lib_b OpenSSL::Crypto)\n"},
                           "lib_c lists OpenSSL::Crypto but includes none of its headers")

    def test_an_external_header_without_its_package_fails(self):
        self.assertRefused({"src/b/B.cpp": '#include "b/B.h"\n#include <curl/curl.h>\n'},
                           "src/b/B.cpp: includes curl/curl.h but lib_b links none of CURL::libcurl")

    def test_a_quoted_include_of_no_file_fails(self):
        self.assertRefused({"src/b/B.cpp": '#include "b/Missing.h"\n#include "b/B.h"\n'},
                           "includes b/Missing.h, which is no file of the tree")


if __name__ == "__main__":
    unittest.main()
