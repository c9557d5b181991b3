#!/usr/bin/env python3
"""The unity batches of the tests' files: files that would change meaning or fail when compiled
as one go to different batches, files that do not share one, and a batch that has come to clash
since it was made fails the build naming both files."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "UnityCollisions.py")

COMMON = '#include <string>\n#include "vcl/Forms.h"\n\n'

# (what the case shows, first file, second file, whether they may share a batch)
CASES = [
    ("overloads of one name in anonymous namespaces",
     "namespace {\nint Width(int pixels) { return pixels; }\n}  // namespace\n",
     "namespace {\nint Width(long twips) { return int(twips / 15); }\n}  // namespace\n", False),
    ("static functions and variables of one name",
     "static int g_calls = 0;\nstatic void Count() { ++g_calls; }\n",
     "namespace {\nint g_calls;\n}\n", False),
    ("types and aliases",
     "namespace {\nstruct Surface {\n  int width;\n};\n}\n",
     "namespace {\nusing Surface = std::string;\n}\n", False),
    ("constants with initialisers of every form",
     "namespace {\nconst std::string kDemo = std::string(\"a\") + \"b\";\n}\n",
     "constexpr int kDemo{3};\n", False),
    ("names declared together, with braced initialisers too",
     "namespace {\nconstexpr int kFace = 1, kGlyph{2}, kEdge = 3;\n}\n",
     "namespace {\nconstexpr int kEdge = 4;\n}\n", False),
    ("a template function",
     "namespace {\ntemplate <typename T>\nT Twice(T v) {\n  return v + v;\n}\n}\n",
     "namespace {\nint Twice(int v) { return 2 * v; }\n}\n", False),
    ("a macro and a name of the other file",
     "#define SAME_FIELD(a, b) EXPECT_EQ(a, b)\nTEST(A, B) { SAME_FIELD(1, 1); }\n",
     "namespace {\nvoid Check() { int SAME_FIELD = 0; (void)SAME_FIELD; }\n}\n", False),
    ("names that differ, members and locals of one name, tests and printers",
     "namespace {\nstruct Painter {\n  void Paint();\n  int width = 0;\n};\nvoid Painter::Paint() { int local = 1; }\n"
     "void PrintTo(const Painter&, std::ostream*) {}\n}\nTEST(Painting, Paints) { int local = 2; }\n",
     "namespace {\nstruct Printer {\n  void Paint();\n  int width = 0;\n};\nvoid Printer::Paint() { int local = 1; }\n"
     "void PrintTo(const Printer&, std::ostream*) {}\nusing namespace std::chrono_literals;\nnamespace fs = std::filesystem;\n}\n"
     "TEST(Printing, Prints) { int local = 2; }\n", True),
    ("names in comments and strings",
     "namespace {\n// int Width(int);\nconst char* kText = \"int Width(long)\";\nconst char* kRaw = R\"(void Width() {})\";\n}\n",
     "namespace {\nint Width(long twips) { return 0; }\n}\n", True),
    ("a using-declaration and a definition of its name",
     "namespace {\nusing app_test::ReadFile;\n}\n",
     "namespace {\nstd::string ReadFile(const std::string& path) { return path; }\n}\n", False),
    ("the same using-declaration",
     "namespace {\nusing app_test::ReadFile;\n}\n",
     "namespace {\nusing app_test::ReadFile;\n}\n", True),
    ("a function one file declares and another defines",
     "bool MovePointerToCorner(const std::string& display);\n",
     "bool MovePointerToCorner(const std::string& display) { return !display.empty(); }\n", True),
]


def run(*arguments):
    return subprocess.run([sys.executable, SCRIPT, *arguments], capture_output=True, text=True)


class UnityBatches(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w") as f:
            f.write(COMMON + text)
        return path

    def plan(self, *paths, size=8):
        result = run("--plan", str(size), *paths)
        self.assertEqual(result.returncode, 0, result.stderr)
        return dict(reversed(line.split(" ", 1)) for line in result.stdout.splitlines())

    def test_files_that_would_clash_go_to_different_batches(self):
        for what, first, second, may_share in CASES:
            with self.subTest(what):
                a = self.write("A_test.cpp", first)
                b = self.write("B_test.cpp", second)
                groups = self.plan(a, b)
                self.assertEqual(groups[a] == groups[b], may_share, groups)
                # The check of a batch made of both finds the same.
                stamp = os.path.join(self.folder.name, "stamp")
                result = run("--check", stamp, "--batch", a, b)
                self.assertEqual(result.returncode == 0, may_share, result.stderr)
                if not may_share:
                    self.assertIn("A_test.cpp", result.stderr)
                    self.assertIn("B_test.cpp", result.stderr)

    def test_helpers_and_files_with_xlib_or_early_macros_are_built_alone(self):
        xlib = self.write("X_test.cpp", "#include <X11/Xlib.h>\nTEST(X, Y) {}\n")
        connection = self.write("C_test.cpp", '#include "platform/testing/XConnection.h"\nTEST(C, D) {}\n')
        early = os.path.join(self.folder.name, "E_test.cpp")
        with open(early, "w") as f:
            f.write("#define _GNU_SOURCE\n#include <string>\nTEST(E, F) {}\n")
        helper = self.write("Sockets_helper.cpp", "#include <sys/socket.h>\nint Send(int s) { return 0; }\n")
        plain = self.write("P_test.cpp", "TEST(P, Q) {}\n")
        groups = self.plan(xlib, connection, early, helper, plain)
        self.assertEqual(groups[helper], "-")
        self.assertEqual(groups[xlib], "-")
        self.assertEqual(groups[connection], "-")
        self.assertEqual(groups[early], "-")
        self.assertEqual(groups[plain], "0")
        self.assertNotEqual(run("--check", os.path.join(self.folder.name, "stamp"), "--batch", plain, xlib).returncode, 0)

    def test_files_whose_headers_declare_one_enumerator_each_go_to_different_batches(self):
        # Two headers of the program that are never included together may both declare sdLeft;
        # followed through the headers that include them.
        os.makedirs(os.path.join(self.folder.name, "program", "fc"))
        os.makedirs(os.path.join(self.folder.name, "program", "controls"))
        headers = {
            "program/fc/FcDraw.h": "BRANTWELL_ENUM(TSide, sdLeft, sdTop, sdRight, sdBottom)\n",
            "program/fc/Shared.h": '#include "program/fc/FcDraw.h"\n',
            "program/controls/FSListView.h": "enum TSearchDirection { sdLeft = 1, sdRight, sdAll };\n",
            "program/controls/Other.h": "enum class TMode { sdLeft };\n",
            "program/fc/Scoped.h": "namespace fc {\nBRANTWELL_ENUM(TEdge, sdLeft, sdRight)\n}  // namespace fc\n",
        }
        for name, text in headers.items():
            with open(os.path.join(self.folder.name, name), "w") as f:
                f.write(text)
        draws = self.write("Draw_test.cpp", '#include "program/fc/Shared.h"\nTEST(D, E) {}\n')
        lists = self.write("List_test.cpp", '#include "program/controls/FSListView.h"\nTEST(L, M) {}\n')
        scoped = self.write("Scoped_test.cpp", '#include "program/controls/Other.h"\nTEST(S, T) {}\n')
        also = self.write("Also_test.cpp", '#include "program/fc/FcDraw.h"\nTEST(A, B) {}\n')
        # In a namespace of its own, the enumerator is no global name.
        both = self.write("Both_test.cpp", '#include "program/fc/Scoped.h"\n#include "program/controls/FSListView.h"\n'
                          'TEST(B, C) {}\n')
        result = run("--root", self.folder.name, "--plan", "8", draws, lists, scoped, also, both)
        groups = dict(reversed(line.split(" ", 1)) for line in result.stdout.splitlines())
        self.assertNotEqual(groups[draws], groups[lists])
        self.assertEqual(groups[draws], groups[scoped])
        self.assertEqual(groups[draws], groups[also])
        self.assertEqual(groups[lists], groups[both])
        result = run("--root", self.folder.name, "--check", os.path.join(self.folder.name, "stamp"), "--batch", draws,
                     lists)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("sdLeft", result.stderr)

    def test_a_global_class_and_a_global_using_of_one_name_go_to_different_batches(self):
        # One header defines TVideoInfo in the global namespace; another brings the engine's
        # own TVideoInfo there with a using-declaration. A header inside a namespace does not.
        for folder in ("engines/media", "program/engine"):
            os.makedirs(os.path.join(self.folder.name, *folder.split("/")), exist_ok=True)
        headers = {
            "program/engine/MediaInfo.h": "struct TVideoInfo {\n  int Width;\n};\nclass TDecoderLibrary;\n",
            "engines/media/DecoderApi.h": "namespace engines::media {\nstruct TVideoInfo {\n  int width;\n};\n}\n"
                                          "using engines::media::TVideoInfo;\n",
            "engines/media/Records.h": "namespace engines::media {\nstruct TVideoInfo {\n  int width;\n};\n}\n",
        }
        for name, text in headers.items():
            with open(os.path.join(self.folder.name, name), "w") as f:
                f.write(text)
        program = self.write("Program_test.cpp", '#include "program/engine/MediaInfo.h"\nTEST(P, Q) {}\n')
        engine = self.write("Engine_test.cpp", '#include "engines/media/DecoderApi.h"\nTEST(E, F) {}\n')
        records = self.write("Records_test.cpp", '#include "engines/media/Records.h"\nTEST(R, S) {}\n')
        result = run("--root", self.folder.name, "--plan", "8", program, engine, records)
        groups = dict(reversed(line.split(" ", 1)) for line in result.stdout.splitlines())
        self.assertNotEqual(groups[program], groups[engine])
        result = run("--root", self.folder.name, "--plan", "8", program, records)
        groups = dict(reversed(line.split(" ", 1)) for line in result.stdout.splitlines())
        self.assertEqual(groups[program], groups[records])
        result = run("--root", self.folder.name, "--check", os.path.join(self.folder.name, "stamp"), "--batch", program,
                     engine)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("TVideoInfo", result.stderr)

    def test_batches_hold_at_most_their_size(self):
        paths = [self.write(f"T{i}_test.cpp", f"TEST(T{i}, Runs) {{}}\n") for i in range(5)]
        groups = self.plan(*paths, size=2)
        self.assertEqual(sorted(groups.values()), ["0", "0", "1", "1", "2"])


if __name__ == "__main__":
    unittest.main()
