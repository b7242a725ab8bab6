#!/usr/bin/python3
"""ksrhost among links, other users' files, outputs that name each other,
signals, limits and hostile inputs.

    ksrhost_shared_files_test.py --ksrhost PATH GROUP...

Each GROUP is a test class below; the helpers are those of
ksrhost_cli_test.py.
"""

import argparse
import json
import math
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ksrhost_cli_test as cli  # noqa: E402
from ksrhost_cli_test import KsrhostCase, example, run, temporaries  # noqa: E402

GOOD = example("ksr12_flown.json")
SPLAY = ["design", "splay", GOOD, "--trim", "9", "--audience", "4:24"]
# A name that is not UTF-8 (Latin-1 "é"), as Python hands such a name on.
LATIN1 = os.fsdecode(b"caf\xe9")


def all_temporaries(*folders):
    return [os.path.join(f, n) for f in folders for n in temporaries(f)]


def read(path):
    with open(path, "rb") as f:
        return f.read()


class SharedFiles(KsrhostCase):
    """Outputs reached through links, files of other users, outputs that are
    one file, pictures that were not drawn and pairs replaced together."""

    def test_a_link_is_written_through_and_stays_a_link(self):
        os.mkdir(self.path("t"))
        with open(self.path("t/old.txt"), "w") as f:
            f.write("old\n")
        cases = [
            ("a link to a file not made yet", "t/new.txt"),
            ("a link to an existing file", "t/old.txt"),
            ("an absolute link", self.path("t/abs.txt")),
        ]
        commands = [
            ("predict", lambda out: ["predict", GOOD, "--seat", "0,-10,1.2", "-o", out], "Seat"),
            ("design splay", lambda out: SPLAY + ["-o", out], '"boxes"'),
        ]
        for what, pointed in cases:
            for command, args, marker in commands:
                with self.subTest(link=what, command=command):
                    link = self.path("out.txt")
                    os.symlink(pointed, link)
                    self.ok(*args(link))
                    self.assertTrue(os.path.islink(link), "the link was replaced")
                    self.assertEqual(os.readlink(link), pointed)
                    self.assertIn(marker.encode(), read(link))
                    self.assertEqual(all_temporaries(self.folder, self.path("t")), [])
                    os.remove(link)
        # A map's files through links of their own.
        os.symlink("t/plane.csv", self.path("hall_plane.csv"))
        self.ok("map", GOOD, "--plane", "--area", "-4:4,-12:-4", "--resolution", "2", "-o", self.path("hall"))
        self.assertTrue(os.path.islink(self.path("hall_plane.csv")))
        self.assertIn(b"area,column,row", read(self.path("t/plane.csv")))

    def test_outputs_that_are_one_file_are_refused_before_the_work(self):
        seats = self.write("seats.csv", "0,-10,1.2\n")
        design = self.path("design.json")
        shutil.copy(GOOD, design)
        plane = ["map", design, "--plane", "--area", "-4:4,-12:-4", "--resolution", "2"]

        def hard_links():
            self.write("shared", "one file\n")
            os.link(self.path("shared"), self.path("cov_section.csv"))
            os.link(self.path("shared"), self.path("cov_line.csv"))

        def symbolic_link():
            self.write("cov_section.csv", "section\n")
            os.symlink("cov_section.csv", self.path("cov_line.csv"))

        def design_link():
            os.symlink("design.json", self.path("alias.json"))

        cases = [
            ("--png is the section file", None, ["map", design, "--grid", "20x10", "-o", self.path("cov"),
                                                "--png", self.path("cov_section.csv")], ["-o", "--png"]),
            ("--report is -o by another name", None,
             SPLAY + ["-o", self.path("a.json"), "--report", "./" + os.path.relpath(self.path("a.json"))],
             ["-o", "--report"]),
            ("the section and line files are hard links", hard_links,
             ["map", design, "--grid", "20x10", "-o", self.path("cov")], ["cov_section.csv", "cov_line.csv"]),
            ("the line file links to the section file", symbolic_link,
             ["map", design, "--grid", "20x10", "-o", self.path("cov")], ["cov_section.csv", "cov_line.csv"]),
            ("-o is the design", None, ["predict", design, "--seat", "0,-10,1", "-o", design],
             ["-o", "the design or scene file"]),
            ("-o links to the design", design_link, ["predict", design, "--seat", "0,-10,1", "-o",
                                                     self.path("alias.json")], ["-o", "the design or scene file"]),
            ("-o is the seats file", None, ["predict", design, "--seats", seats, "-o", seats],
             ["-o", "the seats file"]),
            ("--png is the design", None, plane + ["-o", self.path("p"), "--png", design], ["--png", "design"]),
            ("velt export over its design", None, ["velt", "export", design, design],
             ["the exchange file", "the design file"]),
            ("splay -o is its design", None, ["design", "splay", design, "--trim", "9", "--audience", "4:24",
                                              "-o", design], ["-o", "the design file"]),
        ]
        for what, setup, args, named in cases:
            with self.subTest(what):
                for name in os.listdir(self.folder):
                    if name not in ("seats.csv", "design.json"):
                        os.remove(self.path(name))
                if setup:
                    setup()
                before = {n: read(self.path(n)) for n in os.listdir(self.folder)}
                status, _, err = run(*args)
                self.assertEqual(status, 1, err)
                self.assertIn("give", err)
                for word in named:
                    self.assertIn(word, err)
                self.assertEqual({n: read(self.path(n)) for n in os.listdir(self.folder)}, before)
                self.assertEqual(temporaries(self.folder), [])

    def test_owner_group_and_mode_of_a_replaced_file_are_kept(self):
        if os.geteuid() != 0:
            self.fail("giving a file to another user needs the superuser")
        target = self.write("theirs.txt", "their results\n")
        os.chown(target, 65534, 65534)
        os.chmod(target, 0o640)
        self.ok("predict", GOOD, "--seat", "0,-10,1.2", "-o", target)
        status = os.stat(target)
        self.assertEqual((status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)), (65534, 65534, 0o640))
        self.assertIn(b"Seat", read(target))

    def test_a_user_who_may_not_give_a_file_away_becomes_its_owner(self):
        # As documented: only the superuser may keep another owner; a user
        # who replaces a file in a folder they may write owns the new file,
        # which keeps the old mode.
        if os.geteuid() != 0:
            self.fail("running as another user needs the superuser")
        os.chmod(self.folder, 0o777)
        target = self.write("roots.txt", "root's results\n")
        os.chmod(target, 0o666)
        program = os.path.abspath(cli.COMMAND[-1])
        result = subprocess.run(["setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups", program,
                                 "predict", GOOD, "--seat", "0,-10,1.2", "-o", target],
                                capture_output=True, timeout=120)
        if result.returncode != 0 and b"cannot load the module" in result.stderr:
            self.skipTest("the build folder is not readable by another user")
        self.assertEqual(result.returncode, 0, result.stderr)
        status = os.stat(target)
        self.assertEqual((status.st_uid, stat.S_IMODE(status.st_mode)), (65534, 0o666))

    def test_a_hard_link_keeps_the_old_contents_under_its_other_name(self):
        # As documented in the README: the name given receives the new file;
        # another name of the old file keeps the old contents.
        target = self.write("results.txt", "old results\n")
        os.link(target, self.path("backup.txt"))
        self.ok("predict", GOOD, "--seat", "0,-10,1.2", "-o", target)
        self.assertIn(b"Seat", read(target))
        self.assertEqual(read(self.path("backup.txt")), b"old results\n")
        self.assertEqual(os.stat(target).st_nlink, 1)

    def fake_python(self, body):
        folder = self.path("bin")
        os.makedirs(folder, exist_ok=True)
        for name in ("python3", "python"):
            with open(os.path.join(folder, name), "w") as f:
                f.write("#!/bin/sh\n" + body + "\n")
            os.chmod(os.path.join(folder, name), 0o755)
        return folder

    def test_a_picture_counts_only_when_it_is_a_png(self):
        cases = [
            ("exits 0 without drawing", "exit 0", "the file is empty"),
            ("writes text, not a picture", 'for a; do last="$a"; done; echo "no picture" > "$last"; exit 0',
             "the file is not a PNG"),
        ]
        for what, body, reason in cases:
            with self.subTest(what):
                folder = self.fake_python(body)
                picture = self.write("pic.png", "the old picture\n")
                env = dict(os.environ, PATH=folder)
                result = subprocess.run(cli.COMMAND + ["map", GOOD, "--grid", "20x10", "-o", self.path("cov"),
                                                       "--png", picture], capture_output=True, text=True,
                                        env=env, timeout=120)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertNotIn("Drew", result.stdout)
                self.assertEqual(read(picture), b"the old picture\n")
                # The work is not lost: the two files are written.
                self.assertIn(b"level_db", read(self.path("cov_section.csv")))
                self.assertEqual(temporaries(self.folder), [])

    def test_a_pair_is_replaced_whole_or_not_at_all(self):
        # The line file becomes read-only while the section is worked out:
        # neither file is replaced.
        section = self.write("cov_section.csv", "previous section\n")
        line = self.write("cov_line.csv", "previous line\n")
        process = subprocess.Popen(cli.COMMAND + ["map", GOOD, "--grid", "1000x500", "-o", self.path("cov")],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 60
            while len(temporaries(self.folder)) < 2:
                self.assertIsNone(process.poll(), "ended before its outputs were reserved")
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.002)
            os.chmod(line, 0o444)
            _, err = process.communicate(timeout=300)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.assertEqual(process.returncode, 2, err)
        self.assertIn(b"no output was replaced", err)
        self.assertEqual(read(section), b"previous section\n")
        self.assertEqual(read(line), b"previous line\n")
        self.assertEqual(temporaries(self.folder), [])


# Every signal that ends a program by default and that it can catch.
ENDING_SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGPIPE, signal.SIGALRM,
                  signal.SIGUSR1, signal.SIGUSR2, signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO,
                  signal.SIGPWR, signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMIN + 5, signal.SIGRTMAX,
                  signal.SIGILL, signal.SIGTRAP, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGSEGV,
                  signal.SIGSYS]


class EverySignal(KsrhostCase):
    """Any ending signal, and a file-size limit, during a long predict."""

    def long_predict(self):
        seats = self.path("seats.csv")
        if not os.path.exists(seats):
            with open(seats, "w") as f:
                for i in range(40000):
                    f.write(f"{(i % 200) * 0.2 - 20:.1f},{-3 - (i // 200) * 0.2:.1f},1.2,seat {i}\n")
        return ["predict", example("hall_left_right.json"), "--seats", seats, "--format", "csv",
                "-o", self.path("out.csv")]

    def test_each_ending_signal_leaves_the_old_file_and_no_temporary(self):
        args = self.long_predict()
        # Under AddressSanitizer the faults are the sanitizer's: it reports
        # them itself, and ksrhost leaves a handler it finds in place.
        sanitized = {signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE} if "ASAN_OPTIONS" in os.environ else set()
        for number in ENDING_SIGNALS:
            if number in sanitized:
                continue
            name = signal.Signals(number).name if number in signal.Signals.__members__.values() else str(number)
            with self.subTest(signal=name):
                cli.interrupt_and_check(self, args, ["out.csv"], number)

    def test_a_file_size_limit_is_a_clear_error(self):
        args = self.long_predict()
        with open(self.path("out.csv"), "wb") as f:
            f.write(b"previous results\n")

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (200000, 200000))

        result = subprocess.run(cli.COMMAND + args, capture_output=True, text=True, preexec_fn=limit, timeout=300)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("File too large", result.stderr)
        self.assertIn("file-size limit", result.stderr)
        self.assertIn(self.path("out.csv"), result.stderr)
        self.assertEqual(read(self.path("out.csv")), b"previous results\n")
        self.assertEqual(temporaries(self.folder), [])


class HostileInputs(KsrhostCase):
    """Inputs a careless or hostile user hands over."""

    def deep(self, name, levels=100000):
        return self.write(name, '{"boxCount": 4, "boxes": ' + "[" * levels + "]" * levels + "}")

    def test_deep_nesting_is_refused_by_every_json_reader(self):
        deep_design = self.deep("deep.json")
        deep_scene = self.write("deep_scene.json", '{"arrays": ' + "[" * 100000 + "]" * 100000 + "}")
        scene_of_deep = cli.scene_file(self, [{"design": deep_design, "positionM": [0, 0, 10]}], name="s1.json")
        embedded = self.write("s2.json", '{"arrays": [{"positionM": [0, 0, 10], "design": {"boxes": '
                              + "[" * 100000 + "]" * 100000 + "}}]}")
        cases = [
            ("a design, predict", ["predict", deep_design, "--seat", "0,-10,1"], "deep.json"),
            ("a design, map", ["map", deep_design, "--grid", "10x10", "-o", self.path("m")], "deep.json"),
            ("a design, design check", ["design", "check", deep_design], "deep.json"),
            ("a design, design splay", ["design", "splay", deep_design, "--trim", "9", "--audience", "4:24",
                                        "-o", self.path("p.json")], "deep.json"),
            ("a design, velt export", ["velt", "export", deep_design, self.path("out.velt")], "deep.json"),
            ("a scene", ["predict", deep_scene, "--seat", "0,-10,1"], "deep_scene.json"),
            ("a scene's design file", ["predict", scene_of_deep, "--seat", "0,-10,1"], "deep.json"),
            ("a scene's own design", ["predict", embedded, "--seat", "0,-10,1"], "s2.json"),
            ("a scene for design splay", ["design", "splay", "--scene", deep_scene, "--array", "a",
                                          "--trim", "9", "-o", self.path("p.json")], "deep_scene.json"),
        ]
        for what, args, named in cases:
            with self.subTest(what):
                status, _, err = run(*args)
                self.assertEqual(status, 1, err)
                self.assertIn(named, err)
                self.assertIn("nest more than 64 deep", err)
        self.assertFalse(os.path.exists(self.path("p.json")))

    def test_names_that_are_not_utf8_in_every_output_format(self):
        design = self.path(LATIN1 + ".json")
        shutil.copy(GOOD, design)
        seats = self.path("seats.csv")
        with open(seats, "wb") as f:
            f.write(b"0,-10,1.2,Caf\xe9\n")
        replaced = "caf\ufffd.json"
        for fmt in ("table", "summary", "csv", "json"):
            for what, args in [("design file name", ["predict", design, "--seat", "0,-10,1.2"]),
                               ("seat name", ["predict", GOOD, "--seats", seats])]:
                with self.subTest(format=fmt, name=what):
                    out = self.path("out." + fmt)
                    self.ok(*args, "--format", fmt, "-o", out)
                    data = read(out)
                    if fmt == "json":
                        document = json.loads(data.decode("utf-8"))
                        text = json.dumps(document, ensure_ascii=False)
                        self.assertIn(replaced if what == "design file name" else "Caf\ufffd", text)
                    elif what == "seat name" and fmt == "csv":
                        # CSV carries the name's bytes as they are.
                        self.assertIn(b"Caf\xe9", data)
        # The map's files and the splay's proposal and report.
        self.ok("map", design, "--grid", "10x10", "-o", self.path("sec"))
        self.assertIn(b"caf\xe9.json", read(self.path("sec_section.csv")))
        self.ok("map", design, "--plane", "--area", "-4:4,-12:-4", "--resolution", "2", "-o", self.path("pl"))
        summary = json.loads(read(self.path("pl_plane_summary.json")).decode("utf-8"))
        self.assertIn("\ufffd", summary["arrays"][0]["name"])
        self.ok("design", "splay", design, "--trim", "9", "--audience", "4:24", "-o", self.path("p.json"),
                "--report", self.path("r.json"))
        for name in ("p.json", "r.json"):
            text = read(self.path(name)).decode("utf-8")
            self.assertIn("caf\ufffd", text)

    def test_messages_quote_a_line_of_an_input_at_most(self):
        digits = "1" * 1000000
        typed = "1" * 100000  # the longest argument the system passes is 128 KiB
        long_seats = self.path("long.csv")
        with open(long_seats, "w") as f:
            f.write("0,-10," + "x" * (100 << 20) + "\n")
        number = self.write("number.json", '{"boxCount": ' + digits + ', "boxes": []}')
        cases = [
            ("a 100 MB seats line", ["predict", GOOD, "--seats", long_seats]),
            ("a hundred thousand digits typed", ["predict", GOOD, "--seat", typed + ",0,0"]),
            ("a million digits in a design", ["design", "check", number]),
            ("a long --area", ["map", GOOD, "--plane", "--area", typed]),
        ]
        for what, args in cases:
            with self.subTest(what):
                status, _, err = run(*args)
                self.assertEqual(status, 1, err[:500])
                self.assertLess(len(err), 400, err[:500])
                self.assertIn("\u2026", err)

    def test_slips_the_user_expects_to_work(self):
        with open(GOOD) as f:
            design = json.load(f)
        design["boxCount"] = float(design.get("boxCount", len(design["boxes"])))
        written = self.write("float_count.json", json.dumps(design))
        self.assertIn("12.0", open(written).read())
        whole = self.ok("predict", GOOD, "--seat", "0,-10,1.2", "--format", "csv")[0]
        self.assertEqual(self.ok("predict", written, "--seat", "0,-10,1.2", "--format", "csv")[0].replace(
            written, GOOD), whole)
        corners = [[-6, -4, 0], [6, -4, 0], [6, -14, 0], [-6, -14, 0]]
        stats = []
        for name, outline in (("open", corners), ("closed", corners + [corners[0]])):
            scene = cli.scene_file(self, [cli.flown([0, 0, 10])], [{"name": "floor", "cornersM": outline}],
                                   name=name + ".json")
            self.ok("map", scene, "--plane", "--resolution", "1", "-o", self.path(name))
            stats.append(json.loads(read(self.path(name + "_plane_summary.json")))["statistics"])
        self.assertEqual(stats[0], stats[1])

    def test_refusals_that_say_what_is_wrong(self):
        twins = cli.scene_file(self, [cli.flown([-5, 0, 10], name="main"), cli.flown([5, 0, 10], name="main")],
                               name="twins.json")
        areas = [{"name": f"strip {k}", "cornersM": [[-3, -4 - 2 * k, 0], [3, -4 - 2 * k, 0],
                                                      [3, -5 - 2 * k, 0], [-3, -5 - 2 * k, 0]]} for k in range(12)]
        strips = cli.scene_file(self, [cli.flown([0, 0, 10], name="centre")], areas, name="strips.json")
        cases = [
            ("two arrays named alike", ["predict", twins, "--seat", "0,-10,1"],
             'arrays[1].name: "main" is also the name of arrays[0]'),
            ("twelve zones from a scene", ["design", "splay", "--scene", strips, "--array", "centre",
                                           "-o", self.path("p.json")], "into 12 pieces that do not continue each other; auto-splay takes at most 8 zones"),
        ]
        for what, args, message in cases:
            with self.subTest(what):
                status, _, err = run(*args)
                self.assertEqual(status, 1, err)
                self.assertIn(message, err)
                self.assertNotIn("1 to 8 zones", err)


class ModuleNames(KsrhostCase):
    """The file that is checked is the file that is loaded."""

    def test_a_name_without_a_folder_is_the_file_in_the_current_folder(self):
        module = os.path.join(os.path.dirname(os.path.abspath(cli.COMMAND[-1])), "libksr.so")
        shutil.copy(module, self.path("libksr.so"))
        program = os.path.abspath(cli.COMMAND[-1])
        cases = [
            ("the module in the current folder", "libksr.so", 0, "./libksr.so"),
            ("the same with ./", "./libksr.so", 0, "./libksr.so"),
            ("a system library's name", "libc.so.6", 1, "cannot load the module './libc.so.6'"),
            ("a missing name", "libnothing.so", 1, "cannot load the module './libnothing.so'"),
        ]
        for what, name, status, shown in cases:
            with self.subTest(what):
                result = subprocess.run([program, "--module", name, "info"], cwd=self.folder, capture_output=True,
                                        text=True, timeout=120)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(shown, result.stdout + result.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ksrhost", required=True)
    parser.add_argument("groups", nargs="+")
    args = parser.parse_args()
    cli.COMMAND[:] = [args.ksrhost]
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(globals()[g]) for g in args.groups)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
