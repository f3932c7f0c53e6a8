"""dorvale-cli's contract with scripts: exit statuses, one-line errors, dump-mft never
leaving a partial or replaced file behind, progress kept off the output, summary totals.

usage: test_cli.py DORVALE_CLI
"""
import ctypes
import hashlib
import os
import pty
import random
import re
import resource
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import termios
import threading
import time
import unittest

import ntfs_support as ns

IN_OPEN = 0x20

ROOT = "C:\\"
R = 1024


class StalledTerminal:
    """A pseudo-terminal whose output is stopped, as by ^S: a dump showing its progress there
    waits in its first progress line (its temporary file already made) until release() starts
    the output again and reads the terminal."""

    def __init__(self):
        self.main, self.side = pty.openpty()
        # Writers block at once; no filling of buffers whose size and timing are the kernel's.
        termios.tcflow(self.side, termios.TCOOFF)
        self.reader = None

    def start(self, argv, **kw):
        return subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=self.side, **kw)

    def release(self):
        def drain():
            try:
                while os.read(self.main, 65536):
                    pass
            except OSError:  # every writer has closed its side
                pass
        termios.tcflow(self.side, termios.TCOON)
        os.close(self.side)
        self.side = None
        self.reader = threading.Thread(target=drain, daemon=True)
        self.reader.start()

    def close(self):
        """After every program writing to the terminal has ended: its number must not be
        reused while the reader still reads from it."""
        if self.side is not None:
            os.close(self.side)
        if self.reader is not None:
            self.reader.join(timeout=60)
        os.close(self.main)


class OpenWatch:
    """Whether anything opened one node while watched: inotify reports every open for reading
    or writing, and none for a descriptor opened with O_PATH."""

    def __init__(self, node):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, os.fsencode(node), IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def opened(self):
        try:
            events = os.read(self.fd, 65536)
        except BlockingIOError:
            return False
        return any(struct.unpack_from("iIII", events, i)[1] & IN_OPEN for i in range(0, len(events), 16))

    def close(self):
        os.close(self.fd)


class CommandLine(unittest.TestCase):
    longMessage = False

    @classmethod
    def setUpClass(cls):
        try:
            ns.require_tools("mkntfs")
        except ns.Unavailable as e:
            raise unittest.SkipTest(str(e))
        cls.tmp = ns.scratch_dir(cls, "dorvale-cli-")
        cls.image = cls.file("volume.ntfs")
        ns.make_volume(cls.image, 16 * 1024 * 1024)
        cls.order, cls.table = ns.scan_table(cls.image)
        cls.dump = cls.file("volume.MFT")
        ns.cli_ok("dump-mft", cls.image, cls.dump)

    @classmethod
    def file(cls, name):
        return os.path.join(cls.tmp, name)

    def assertOneLineFailure(self, p, mention=None):
        err = p.stderr.decode(errors="replace")
        self.assertEqual(p.returncode, 1, f"exit status {p.returncode}, stderr {err!r}")
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, f"stderr should be one line: {err!r}")
        self.assertTrue(lines[0].strip())
        self.assertEqual(p.stdout, b"", "a failure printed output")
        if mention:
            self.assertIn(mention, lines[0])

    def test_wrong_usage_exits_2(self):
        x = self.image
        for argv in ([], ["bogus"], ["scan"], ["scan", x, x], ["scan", x, "--format=xml"],
                     ["scan", x, "--top=0"], ["scan", x, "--top=many"], ["scan", x, "--force"],
                     ["dump-mft", x], ["dump-mft", x, self.file("o"), "--bogus"],
                     ["dump-mft", x, self.file("o"), self.file("p")]):
            with self.subTest(argv=argv):
                p = ns.cli(*argv)
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertEqual(p.stdout, b"")
                self.assertTrue(p.stderr.strip())

    def test_failures_exit_1_with_one_clear_line(self):
        not_ntfs = self.file("not-ntfs.img")
        with open(self.image, "rb") as f:
            boot = bytearray(f.read(1024 * 1024))
        boot[0x0B:0x0E] = bytes(3)  # no sector or cluster size
        with open(not_ntfs, "wb") as f:
            f.write(boot)
        truncated = self.file("truncated.MFT")
        with open(self.dump, "rb") as f:
            data = f.read()
        records = (len(data) - 103) // R
        with open(truncated, "wb") as f:  # the trailer still announces every record
            f.write(data[:records // 2 * R] + data[-103:])
        missing = self.file("no such file")
        cases = [
            ("cannot open", ["scan", missing, "--format=csv"], missing),
            ("not NTFS", ["scan", not_ntfs, "--format=csv"], "NTFS"),
            ("not an NTFS mount point", ["scan", "/proc", "--mft", "--format=csv"], "/proc"),
            ("truncated dump", ["scan", truncated, "--format=csv"], "Did not read correct number of bytes"),
            ("dump of a missing volume", ["dump-mft", missing, self.file("out1.MFT")], missing),
            ("dump of a dump", ["dump-mft", self.dump, self.file("out2.MFT")], None),
        ]
        for name, argv, mention in cases:
            with self.subTest(name):
                self.assertOneLineFailure(ns.cli(*argv, timeout=30), mention)
        self.assertFalse(os.path.exists(self.file("out1.MFT")) or os.path.exists(self.file("out2.MFT")))

    def test_block_device_that_is_not_ntfs(self):
        if os.geteuid() != 0 or shutil.which("losetup") is None:
            self.skipTest("loop devices need root and losetup")
        zeros = self.file("zeros.img")
        with open(zeros, "wb") as f:
            f.truncate(4 * 1024 * 1024)
        loop = ns.LoopDevice(zeros)
        self.addCleanup(loop.close)
        if not loop.device:
            self.skipTest("no loop device available")
        self.assertOneLineFailure(ns.cli("scan", loop.device, "--format=csv"), loop.device)

    def test_input_without_any_mft_record_is_a_failure(self):
        garbage = self.file("garbage.bin")
        with open(garbage, "wb") as f:
            f.write(random.Random(1).randbytes(512 * R))
        empty = self.file("empty.MFT")
        open(empty, "wb").close()
        for path in (garbage, empty):
            with self.subTest(os.path.basename(path)):
                self.assertOneLineFailure(ns.cli("scan", path, "--format=csv", timeout=30))

    def test_targets_that_are_neither_file_nor_block_device(self):
        fifo = self.file("fifo")
        os.mkfifo(fifo)
        sock = self.file("socket")
        server = socket.socket(socket.AF_UNIX)
        self.addCleanup(server.close)
        server.bind(sock)
        out = self.file("from-special.MFT")
        for target in (fifo, sock, "/dev/zero", "/dev/null"):
            for argv in (["scan", target, "--format=csv"], ["dump-mft", target, out]):
                with self.subTest(argv=argv):
                    # A FIFO without a writer used to block the open for ever.
                    self.assertOneLineFailure(ns.cli(*argv, timeout=20), "Not a file or block device")
        self.assertFalse(os.path.exists(out))

    def test_a_file_that_is_neither_volume_nor_dump_is_named_so(self):
        text = self.file("passwd")
        with open(text, "w") as f:
            f.write("root:x:0:0:root:/root:/bin/bash\n")
        for argv in (["scan", text, "--format=csv"], ["dump-mft", text, self.file("out3.MFT")]):
            with self.subTest(argv=argv):
                self.assertOneLineFailure(ns.cli(*argv, timeout=30),
                                          f"{text} is neither an NTFS volume nor an MFT dump")
        raw = self.file("raw.MFT")  # a plain copy of the MFT, without the trailer
        with open(self.dump, "rb") as f, open(raw, "wb") as g:
            g.write(f.read()[:-103])
        self.assertEqual(ns.scan_table(raw)[1], self.table)

    def test_dump_mft_keeps_an_existing_output_unless_forced(self):
        out = self.file("existing.MFT")
        with open(out, "wb") as f:
            f.write(b"keep me")
        before = sorted(os.listdir(self.tmp))
        self.assertOneLineFailure(ns.cli("dump-mft", self.image, out), out)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"keep me")
        self.assertEqual(sorted(os.listdir(self.tmp)), before)
        ns.cli_ok("dump-mft", self.image, out, "--force")
        self.assertEqual(ns.scan_table(out)[1], self.table)
        self.assertEqual(os.stat(out).st_mode & 0o077, 0, "a dump lists every name: owner only")
        self.assertEqual(sorted(os.listdir(self.tmp)), before)

    def test_failed_dump_leaves_no_file_behind(self):
        with open(self.image, "rb") as f:
            boot = f.read(512)
            cluster = ns.cluster_size(self.image)
            mft_start = int.from_bytes(boot[0x30:0x38], "little") * cluster
            f.seek(0)
            head = f.read(mft_start + 16 * R + 4096)
        cut = self.file("cut.ntfs")  # $MFT's first records readable, the rest beyond the end
        with open(cut, "wb") as f:
            f.write(head)
        before = sorted(os.listdir(self.tmp))
        new = self.file("cut.MFT")
        self.assertOneLineFailure(ns.cli("dump-mft", cut, new, timeout=30))
        self.assertEqual(sorted(os.listdir(self.tmp)), before)
        old = self.file("old.MFT")
        with open(old, "wb") as f:
            f.write(b"previous dump")
        self.assertOneLineFailure(ns.cli("dump-mft", cut, old, "--force", timeout=30))
        with open(old, "rb") as f:
            self.assertEqual(f.read(), b"previous dump")
        self.assertEqual(sorted(os.listdir(self.tmp)), sorted(before + ["old.MFT"]))
        missing_folder = os.path.join(self.tmp, "no such folder", "x.MFT")
        self.assertOneLineFailure(ns.cli("dump-mft", self.image, missing_folder))

    def partials(self):
        return [n for n in os.listdir(self.tmp) if ".partial-" in n]

    def start_stalled_dumps(self, outputs, **kw):
        """Dumps of the image to `outputs`, each waiting with its temporary file made."""
        terminal = StalledTerminal()
        self.addCleanup(terminal.close)
        dumps = [terminal.start([ns.CLI, "dump-mft", self.image, out], **kw) for out in outputs]
        for p in dumps:
            self.addCleanup(p.wait)
            self.addCleanup(p.kill)
            self.addCleanup(p.stdout.close)
        deadline = time.monotonic() + 60
        while len(self.partials()) < len(dumps):
            if any(p.poll() is not None for p in dumps) or time.monotonic() > deadline:
                self.fail(f"the dumps did not stall in their progress line: {[p.poll() for p in dumps]}")
            time.sleep(0.01)
        return terminal, dumps

    def test_dump_mft_never_replaces_its_source(self):
        source = self.file("source.ntfs")
        shutil.copyfile(self.image, source)
        with open(source, "rb") as f:
            digest = hashlib.sha256(f.read()).digest()
        hard, soft = self.file("hard.ntfs"), self.file("soft.ntfs")
        os.link(source, hard)
        os.symlink(source, soft)
        cases = [("the same name", source, source),
                 ("another spelling", source, os.path.join(self.tmp, ".", "source.ntfs")),
                 ("a hard link", source, hard),
                 ("a symbolic link", source, soft),
                 ("through a symbolic link", soft, source)]
        before = sorted(os.listdir(self.tmp))
        for name, src, out in cases:
            with self.subTest(name):
                self.assertOneLineFailure(ns.cli("dump-mft", src, out, "--force"), out)
                with open(source, "rb") as f:
                    self.assertEqual(hashlib.sha256(f.read()).digest(), digest)
                self.assertTrue(os.path.islink(soft) and os.stat(hard).st_nlink == 2)
                self.assertEqual(sorted(os.listdir(self.tmp)), before)

    def test_dump_mft_never_replaces_the_image_behind_its_loop_device(self):
        if os.geteuid() != 0:
            self.skipTest("loop devices need root")
        image, hard = self.file("behind-loop.ntfs"), self.file("behind-loop-link.ntfs")
        shutil.copyfile(self.image, image)
        os.link(image, hard)
        for name in (image, hard):
            self.addCleanup(os.unlink, name)
        loop = ns.LoopDevice(image)
        self.addCleanup(loop.close)
        if not loop.device:
            self.skipTest("no loop device available")
        with open(image, "rb") as f:
            digest = hashlib.sha256(f.read()).digest()
        for out in (image, hard):
            with self.subTest(out):
                self.assertOneLineFailure(ns.cli("dump-mft", loop.device, out, "--force"), out)
                with open(image, "rb") as f:
                    self.assertEqual(hashlib.sha256(f.read()).digest(), digest)
                self.assertEqual(os.stat(image).st_nlink, 2)
        elsewhere = self.file("from-loop.MFT")
        self.addCleanup(os.unlink, elsewhere)
        ns.cli_ok("dump-mft", loop.device, elsewhere)
        with open(elsewhere, "rb") as f:
            self.assertEqual(f.read(), ns.cli_ok("dump-mft", loop.device, "-"))

    def test_the_reader_opens_nothing_but_a_block_device(self):
        fifo, plain, link = self.file("reader.fifo"), self.file("reader.plain"), self.file("reader.link")
        os.mkfifo(fifo)
        with open(plain, "wb") as f:
            f.write(b"x" * 4096)
        nodes = [fifo, plain]
        if os.geteuid() == 0:
            null = self.file("reader.null")
            os.mknod(null, stat.S_IFCHR | 0o600, os.makedev(1, 3))
            nodes.append(null)
        for name in nodes + [link]:
            self.addCleanup(lambda n=name: os.path.lexists(n) and os.unlink(n))
        for node in nodes:
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(node, link)
            for path in (node, link):
                with self.subTest(path=path, node=node):
                    watch = OpenWatch(node)
                    self.addCleanup(watch.close)
                    self.assertOneLineFailure(ns.cli("dump-mft", path, "-", timeout=20),
                                              f"{path} is not a block device")
                    self.assertFalse(watch.opened(), "the node was opened")

    def test_a_link_flipped_under_the_reader_never_gets_the_other_node_opened(self):
        if os.geteuid() != 0:
            self.skipTest("loop devices need root")
        loop = ns.LoopDevice(self.image)
        self.addCleanup(loop.close)
        if not loop.device:
            self.skipTest("no loop device available")
        fifo, link = self.file("flipped.fifo"), self.file("flipped.link")
        os.mkfifo(fifo)
        os.symlink(loop.device, link)
        for name in (fifo, link):
            self.addCleanup(os.unlink, name)
        watch = OpenWatch(fifo)
        self.addCleanup(watch.close)
        stop = threading.Event()

        def flip():
            for n in range(10 ** 9):
                if stop.is_set():
                    return
                os.symlink((loop.device, fifo)[n % 2], link + ".new")
                os.replace(link + ".new", link)

        flipper = threading.Thread(target=flip)
        flipper.start()
        try:
            outcomes = set()
            for _ in range(40):
                p = ns.run([ns.CLI, "dump-mft", link, "-"], timeout=30)
                outcomes.add(p.returncode)
                if p.returncode != 0:
                    self.assertIn(b"is not a block device", p.stderr)
        finally:
            stop.set()
            flipper.join()
        self.assertLessEqual(outcomes, {0, 1})
        self.assertFalse(watch.opened(), "the reader opened the FIFO put in the device's place")

    def test_dump_mft_does_not_turn_a_device_node_into_a_file(self):
        if os.geteuid() != 0:
            self.skipTest("making a device node needs root")
        node = self.file("null-device")
        os.mknod(node, stat.S_IFCHR | 0o600, os.makedev(1, 3))
        self.addCleanup(os.unlink, node)
        self.assertOneLineFailure(ns.cli("dump-mft", self.image, node, "--force"), node)
        self.assertTrue(stat.S_ISCHR(os.lstat(node).st_mode))

    def test_dump_mft_does_not_replace_an_output_made_while_it_ran(self):
        out = self.file("appeared.MFT")
        terminal, (dump,) = self.start_stalled_dumps([out])
        with open(out, "wb") as f:
            f.write(b"made meanwhile")
        terminal.release()
        self.assertEqual(dump.wait(timeout=60), 1)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"made meanwhile")
        self.assertEqual(self.partials(), [])
        os.unlink(out)

    def test_concurrent_dumps_to_one_output_one_wins(self):
        out = self.file("raced.MFT")
        terminal, dumps = self.start_stalled_dumps([out, out])
        terminal.release()
        self.assertEqual(sorted(p.wait(timeout=60) for p in dumps), [0, 1])
        self.assertEqual(ns.scan_table(out)[1], self.table)
        self.assertEqual(self.partials(), [])
        os.unlink(out)

    def test_ending_signals_remove_the_temporary_file(self):
        cases = [(signal.SIGINT, None), (signal.SIGTERM, None), (signal.SIGHUP, None),
                 (signal.SIGHUP, "ignored, as under nohup")]
        for sig, ignored in cases:
            with self.subTest(sig.name, ignored=ignored):
                out = self.file(f"signal-{sig.name}.MFT")
                keep_ignored = (lambda: signal.signal(sig, signal.SIG_IGN)) if ignored else None
                terminal, (dump,) = self.start_stalled_dumps([out], preexec_fn=keep_ignored)
                dump.send_signal(sig)
                if ignored:
                    terminal.release()
                    self.assertEqual(dump.wait(timeout=60), 0)
                    self.assertEqual(ns.scan_table(out)[1], self.table)
                    os.unlink(out)
                else:
                    self.assertEqual(dump.wait(timeout=60), 128 + sig)
                    self.assertFalse(os.path.exists(out))
                self.assertEqual(self.partials(), [])

    def test_dump_mft_with_little_memory_ends_normally(self):
        # Below about 8 MiB the C++ runtime cannot even allocate an exception, so no program
        # could end with a message there.
        for megabytes in (8, 10, 12, 16):
            with self.subTest(f"{megabytes} MiB of address space"):
                out = self.file(f"small-memory-{megabytes}.MFT")
                limit = megabytes << 20
                p = ns.run([ns.CLI, "dump-mft", self.image, out],
                           preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
                if p.returncode == 127 and b"loading shared libraries" in p.stderr:
                    self.skipTest("too little to load the program at all")
                if p.returncode == 0:
                    self.assertEqual(ns.scan_table(out)[1], self.table)
                    os.unlink(out)
                else:
                    self.assertOneLineFailure(p)
                    self.assertFalse(os.path.exists(out))
                self.assertEqual(self.partials(), [])

    def test_full_disk_names_the_output(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("a small tmpfs in a private mount namespace needs root and unshare")
        small = self.file("small-disk")
        os.mkdir(small)
        out = os.path.join(small, "out.MFT")
        script = 'mount -t tmpfs -o size=16k tmpfs "$3" || exit 77; "$1" dump-mft "$2" "$4"; echo "$?"; ls -A "$3"'
        p = ns.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh",
                    ns.CLI, self.image, small, out])
        if p.returncode == 77:
            self.skipTest(f"no tmpfs could be mounted: {p.stderr.decode(errors='replace')}")
        self.assertGreater(os.path.getsize(self.dump), 16 * 1024, "the dump must not fit")
        status, *left = p.stdout.decode().split()
        self.assertEqual(status, "1", p.stderr)
        self.assertEqual(left, [], "the full disk kept a file")
        self.assertEqual(p.stderr.decode().strip(), f"dorvale-cli: No space left on device writing {out}")

    def test_progress_on_a_terminal_stays_out_of_the_output(self):
        plain = ns.cli_ok("scan", self.image, "--format=csv")
        out = self.file("pty.MFT")
        for argv, check in ((["scan", self.image, "--format=csv"], lambda stdout: stdout == plain),
                            (["dump-mft", self.image, out], lambda stdout: stdout == b"")):
            with self.subTest(argv[0]):
                stdout, status = ns.run_with_terminal_stderr([ns.CLI, *argv])
                self.assertEqual(status, 0)
                self.assertTrue(check(stdout), "stdout changed when stderr is a terminal")
        self.assertEqual(ns.scan_table(out)[1], self.table)

    def test_output_does_not_depend_on_time_zone_or_locale(self):
        plain = ns.cli_ok("scan", self.image, "--format=csv")
        for env in ({"TZ": "Asia/Kathmandu"}, {"TZ": "America/St_Johns", "LC_ALL": "de_DE.UTF-8"}):
            with self.subTest(env=env):
                p = ns.run([ns.CLI, "scan", self.image, "--format=csv"], env={**os.environ, **env})
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(p.stdout, plain)

    def test_summary_totals_and_largest_entries(self):
        text = ns.cli_ok("scan", self.image, "--top=3").decode()
        root = self.table[ROOT]
        number = lambda label: int(re.search(rf"^{label}:\s+([\d,]+)", text, re.M).group(1).replace(",", ""))
        self.assertEqual((number("Files"), number("Folders"), number("Size"), number("Allocated")),
                         (root.files, root.folders, root.size, root.allocated))
        largest = text.split("Largest files:", 1)[1].strip().splitlines()
        files = sorted((r.size for r in self.table.values() if r.kind != "folder"), reverse=True)
        self.assertEqual(len(largest), 3)
        for line, size in zip(largest, files):
            path = line[line.index(ROOT):]
            self.assertEqual(self.table[path].size, size, line)


if __name__ == "__main__":
    sys.exit(ns.main())
