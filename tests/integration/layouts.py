"""The volumes test_volume.py builds: each makes an image with mkntfs, fills it through a
read-write ntfs-3g mount and says how to tell that the result has the shape it needs."""
import datetime
import os
import random
import re

import ntfs_support as ns

KiB, MiB = 1024, 1024 * 1024
ROOT = "C:\\"
QUOTED_NAME = 'comma, "quote".txt'


def stamp(text):
    """Seconds since 1970 for an ISO 8601 UTC text, with any fraction kept."""
    whole, _, fraction = text.partition(".")
    t = datetime.datetime.strptime(whole, "%Y-%m-%dT%H:%M:%S").replace(tzinfo=datetime.timezone.utc)
    return t.timestamp() + (float("0." + fraction) if fraction else 0.0)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def set_mtime(path, text):
    ns_time = int(round(stamp(text) * 10**9))
    os.utime(path, ns=(ns_time, ns_time))


def fragmented_file(mp, name, chunk, rounds, free_after_filler):
    """Writes NAME in `rounds` chunks interleaved with a companion file that is then
    deleted, inside free space left at the end of a filler: its runs alternate with holes."""
    filler, companion = os.path.join(mp, "filler.tmp"), os.path.join(mp, "companion.tmp")
    fd = os.open(filler, os.O_WRONLY | os.O_CREAT)
    size = 0
    for piece in (MiB, 4 * KiB, 512):
        try:
            while True:
                size += os.write(fd, bytes(piece))
        except OSError:
            pass
    os.ftruncate(fd, max(0, size - free_after_filler))
    os.close(fd)
    a = os.open(os.path.join(mp, name), os.O_WRONLY | os.O_CREAT)
    b = os.open(companion, os.O_WRONLY | os.O_CREAT)
    block = b"f" * chunk
    for _ in range(rounds):
        os.write(a, block)
        os.write(b, block)
    os.close(a)
    os.close(b)
    os.unlink(companion)
    os.unlink(filler)


def fill(image, mp, filler):
    with ns.Mount(image, mp, options=("compression",)):
        filler(mp)


def runs_of(image, inode, attribute="$DATA"):
    """(start, length) of the non-sparse runs of an attribute, from istat -r."""
    text = ns.run(["istat", "-r", image, str(inode)]).stdout.decode(errors="replace")
    runs, inside = [], False
    for line in text.splitlines():
        if line.startswith("Type: "):
            inside = line.startswith(f"Type: {attribute} ") and "Name: N/A" in line
        elif inside:
            m = re.search(r"Starting address: (\d+), length: (\d+)", line)
            if m:
                runs.append((int(m.group(1)), int(m.group(2))))
    return runs


def has_attribute_list(image, inode):
    return "Type: $ATTRIBUTE_LIST" in ns.run(["istat", image, str(inode)]).stdout.decode(errors="replace")


# --- general: 4 KiB clusters, everything a user meets ------------------------------------

def fill_general(mp):
    j = lambda *p: os.path.join(mp, *p)
    rnd = random.Random(7)
    fragmented_file(mp, "fragmented.bin", 4 * KiB, 700, 6 * MiB)
    for i in range(12):  # low record numbers, freed below for later extension records
        write(j(f"early{i}.tmp"), b"")

    write(j("hello.txt"), b"hello\n")
    write(j("empty.txt"), b"")
    os.mkdir(j("empty folder"))
    os.mkdir(j("links"))
    os.mkdir(j("elsewhere"))
    write(j("links", "original.bin"), rnd.randbytes(10000))
    os.link(j("links", "original.bin"), j("links", "same folder link.bin"))
    os.link(j("links", "original.bin"), j("elsewhere", "other folder link.bin"))
    os.link(j("links", "original.bin"), j("links", "ORIGINAL.BIN"))  # POSIX names keep case

    write(j("streams.txt"), b"0123456789")
    write(j("streams.txt:big"), rnd.randbytes(MiB))
    write(j("streams.txt:small"), b"tiny")

    with open(j("sparse.bin"), "wb") as f:
        f.seek(8 * MiB)
        f.write(b"x" * 5000)
        f.seek(20 * MiB)
        f.write(b"end")

    os.mkdir(j("packed"))
    ns.set_attributes(j("packed"), 0x800)
    write(j("packed", "text.txt"), b"compress me, please. " * 20000)

    os.mkdir(j("manylinks"))
    write(j("manylinks", "target.dat"), rnd.randbytes(5000))
    for i in range(30):
        os.link(j("manylinks", "target.dat"), j("manylinks", f"link {i:02d} " + "n" * 180))
    for i in range(5):
        os.link(j("manylinks", "target.dat"), j("elsewhere", f"far link {i} " + "m" * 180))

    write(j("links and stream.bin"), rnd.randbytes(30000))
    for i in range(12):  # names, then a stream, spilling into the same extension records
        os.link(j("links and stream.bin"), j("elsewhere", f"stream link {i:02d} " + "s" * 200))
    write(j("links and stream.bin:stream"), rnd.randbytes(9000))

    write(j("manystreams.dat"), b"base data")
    for i in range(40):
        write(j(f"manystreams.dat:stream{i:02d}"), bytes([i]) * 100)
    for i in range(3):
        write(j(f"manystreams.dat:large{i}"), rnd.randbytes(20000))

    write(j(QUOTED_NAME), b"q")
    write(j("naïve – 日本語.txt"), "ünïcödé".encode())
    write(j("emoji 😀 outside the BMP.txt"), b"surrogate pair")
    os.makedirs(j("a", "b", "c", "d"))
    write(j("a", "b", "c", "d", "deep.txt"), b"deep")
    for name, bits in (("hidden.txt", 0x2), ("readonly.txt", 0x1), ("system.txt", 0x4)):
        write(j(name), name.encode())
        ns.set_attributes(j(name), bits)

    write(j("Long File Name.txt"), b"has a short name too")
    os.setxattr(j("Long File Name.txt"), "system.ntfs_dos_name", b"LONGFI~1.TXT")
    write(j("empty folder:folder stream"), rnd.randbytes(100000))
    with open(j("huge sparse.bin"), "wb") as f:
        f.seek(6 * 1024 * MiB)
        f.write(b"z")
    write(j("late.dat"), b"late")
    fill_records_after(mp)
    for i in range(12):
        os.unlink(j(f"early{i}.tmp"))

    set_mtime(j("a", "b", "c", "d", "deep.txt"), "2100-01-02T03:04:05")
    set_mtime(j("hello.txt"), "2001-02-03T04:05:06.9999999")
    write(j("before 1970.txt"), b"old")
    set_mtime(j("before 1970.txt"), "1950-06-15T12:00:00")  # whole: ntfs-3g rounds fractions up there
    set_mtime(j("links", "original.bin"), "1999-12-31T23:59:59")
    set_mtime(j("elsewhere"), "2030-06-15T12:00:00")
    set_mtime(j("empty folder"), "1980-01-01T00:00:00")


def fill_records_after(mp):
    """Uses up every record the $MFT bitmap covers (it grows 64 records at a time) after
    the last one in use, so that ntfs-3g's search for a free record wraps around to the
    low numbers. ntfs-3g's inode numbers are record numbers."""
    for i in range(64):
        pad = os.path.join(mp, f"pad{i}.txt")
        write(pad, b"")
        if os.lstat(pad).st_ino % 64 == 63:
            return
    raise AssertionError("could not fill the $MFT bitmap up to its end")


def fill_general_late(mp):
    # After a remount ntfs-3g hands out the freed low record numbers again, so these
    # names go to extension records numbered below their base record.
    for i in range(40):
        os.link(os.path.join(mp, "late.dat"), os.path.join(mp, f"late link {i:02d} " + "q" * 180))
    set_mtime(os.path.join(mp, "late.dat"), "2011-11-11T11:11:11")


def extension_records(image):
    """(record number, base record number) of every extension record in use."""
    mft = ns.run(["icat", image, "0"]).stdout
    found = []
    for n in range(len(mft) // 1024):
        r = mft[n * 1024:n * 1024 + 0x28]
        base = int.from_bytes(r[0x20:0x26], "little")
        if r[:4] == b"FILE" and r[0x16] & 1 and base:
            found.append((n, base))
    return found


def general_shape(t):
    problems = []
    inode = lambda rel: t.entries[rel].inode
    if len(runs_of(t.image, inode("fragmented.bin"))) < 500:
        problems.append("fragmented.bin has fewer than 500 runs")
    for rel in ("fragmented.bin", "manylinks/target.dat", "manystreams.dat"):
        if not has_attribute_list(t.image, inode(rel)):
            problems.append(f"{rel} has no attribute list")
    if "C" not in t.table[ROOT + "packed\\text.txt"].attributes:
        problems.append("packed/text.txt is not compressed")
    if t.entries["sparse.bin"].allocated >= 64 * KiB:
        problems.append("sparse.bin is not sparse")
    late = t.entries["late.dat"].inode
    if not any(n < base == late for n, base in extension_records(t.image)):
        problems.append("no extension record of late.dat precedes it")
    return problems


# --- 64 KiB clusters: a raw MFT copy needs the $UpCase factor 16 --------------------------

def fill_64k(mp):
    j = lambda *p: os.path.join(mp, *p)
    rnd = random.Random(64)
    write(j("small.txt"), b"tiny")
    write(j("two clusters.bin"), rnd.randbytes(70000))
    write(j("one mebibyte.bin"), rnd.randbytes(MiB))
    write(j("stream host.txt"), b"ten bytes!")
    write(j("stream host.txt:data"), rnd.randbytes(200000))
    os.mkdir(j("folder"))
    os.link(j("two clusters.bin"), j("folder", "link.bin"))
    with open(j("folder", "sparse.bin"), "wb") as f:
        f.seek(4 * MiB)
        f.write(b"x")


def clusters_64k_shape(t):
    if ns.cluster_size(t.image) != 64 * KiB:
        return ["the volume does not have 64 KiB clusters"]
    return []


# --- 512-byte clusters and a $MFT in many pieces ------------------------------------------

def fill_mft_fragments(mp):
    # Interleaving leaves one- and three-cluster holes everywhere; once the MFT zone is used
    # up the MFT has to grow into them, and a 1024-byte record then often spans two runs.
    j = lambda *p: os.path.join(mp, *p)
    a = os.open(j("A"), os.O_WRONLY | os.O_CREAT)
    b = os.open(j("B"), os.O_WRONLY | os.O_CREAT)
    os.write(a, b"a" * 2048)
    os.write(b, b"b" * 2048)
    try:
        while True:
            os.write(a, b"x" * 512)
            os.write(b, b"y" * 1536)
    except OSError:
        pass
    os.close(a)
    os.close(b)
    os.unlink(j("B"))


def fill_mft_files(mp):
    j = lambda *p: os.path.join(mp, *p)
    for i in range(800):
        if i % 400 == 0:
            os.mkdir(j(f"d{i // 400}"))
        try:
            write(j(f"d{i // 400}", f"f{i:04d}"), b"")
        except OSError:
            break  # the volume is full: enough records for the test


def mft_fragments_shape(t):
    runs = runs_of(t.image, 0)
    problems = []
    if len(runs) < 8:
        problems.append(f"$MFT has only {len(runs)} runs")
    R, C = 1024, ns.cluster_size(t.image)
    ends, total = [], 0
    for _, length in runs[:-1]:
        total += length * C
        ends.append(total)
    if not any(end % R for end in ends):
        problems.append("no MFT record spans two runs")
    if not has_attribute_list(t.image, t.entries["A"].inode):
        problems.append("A has no attribute list")
    return problems


# --- 4096-byte sectors, and so 4096-byte records -----------------------------------------

def fill_4k_records(mp):
    j = lambda *p: os.path.join(mp, *p)
    rnd = random.Random(4096)
    os.mkdir(j("names"))
    for i in range(60):  # names and sizes spread over every part of the records
        write(j("names", f"file {i:03d} " + "x" * (i * 3)), rnd.randbytes(i * 97))
    write(j("target.bin"), rnd.randbytes(30000))
    for i in range(40):
        os.link(j("target.bin"), j("names", f"link {i:02d} " + "y" * 200))
    write(j("target.bin:stream"), rnd.randbytes(9000))


def records_4k_shape(t):
    with open(t.image, "rb") as f:
        boot = f.read(512)
    problems = []
    if int.from_bytes(boot[0x0B:0x0D], "little") != 4096:
        problems.append("the volume does not have 4096-byte sectors")
    mft = ns.run(["icat", t.image, "0"]).stdout
    if int.from_bytes(mft[0x1C:0x20], "little") != 4096:
        problems.append("the MFT records are not 4096 bytes long")
    return problems


# --- the table --------------------------------------------------------------------------

class Layout:
    """`shape` (test) lists what the built volume lacks for the cases to mean anything."""

    def __init__(self, size, cluster, fillers, shape, quoted_name=None, sector=None):
        self.size, self.cluster, self.fillers, self.shape = size, cluster, fillers, shape
        self.quoted_name = quoted_name  # a name in the root that CSV must quote
        self.sector = sector

    def build(self, image, mount_point):
        ns.make_volume(image, self.size, self.cluster, self.sector)
        for filler in self.fillers:  # remounting lets ntfs-3g really free what was deleted
            fill(image, mount_point, filler)


LAYOUTS = {
    "general": Layout(32 * MiB, None, [fill_general, fill_general_late], general_shape,
                      quoted_name=QUOTED_NAME),
    "clusters-64k": Layout(64 * MiB, 64 * KiB, [fill_64k], clusters_64k_shape),
    "records-4k": Layout(32 * MiB, None, [fill_4k_records], records_4k_shape, sector=4096),
    "mft-fragments": Layout(6 * MiB, 512, [fill_mft_fragments, fill_mft_files], mft_fragments_shape),
}
