#!/usr/bin/env python3
"""Writes the zip fixtures of the reader tests into the folder given as
argv[1]: archives made by python's zipfile and by Info-ZIP's zip from the
files under src/, plus archives with odd names, comments and attributes."""
import io
import os
import random
import subprocess
import sys
import zipfile


class Unseekable(io.RawIOBase):
    """A stream without seek, so zipfile writes data descriptors."""

    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


def main():
    out = os.path.abspath(sys.argv[1])
    src = os.path.join(out, "src")
    os.makedirs(os.path.join(src, "Css"), exist_ok=True)
    rnd = random.Random(5)

    text = "".join("line %d of the feed package text\n" % i for i in range(1200))
    files = {
        "hello.txt": text.encode(),
        "data.bin": rnd.randbytes(40000),
        "Css/style.css": b"body { color: #123456; }\n" * 50,
    }
    for name, data in files.items():
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)

    def from_src(path, comment=b"", compression=zipfile.ZIP_DEFLATED):
        with zipfile.ZipFile(path, "w", compression) as z:
            z.write(os.path.join(src, "Css"), "Css/")
            for name in files:
                z.write(os.path.join(src, name), name)
            z.comment = comment

    from_src(os.path.join(out, "py_basic.zip"), b"c" * 1000)
    from_src(os.path.join(out, "py_stored.zip"), compression=zipfile.ZIP_STORED)
    for size in (1000, 65513, 65514, 65535):
        with zipfile.ZipFile(os.path.join(out, "py_comment_%d.zip" % size), "w") as z:
            z.writestr("a.txt", "comment test")
            z.comment = b"x" * size

    with open(os.path.join(out, "py_stream.zip"), "wb") as raw:
        with zipfile.ZipFile(Unseekable(raw), "w", zipfile.ZIP_DEFLATED) as z:
            z.mkdir("Css")
            for name, data in files.items():
                with z.open(name, "w") as member:
                    member.write(data)

    with zipfile.ZipFile(os.path.join(out, "py_names.zip"), "w") as z:
        for name in ["..\\x.txt", "a/../../b", "C:\\x", "\\x", "/abs", "..", "a/..",
                     "a..b.txt", "dir/a..b"]:
            z.writestr(zipfile.ZipInfo(name), name)

    with zipfile.ZipFile(os.path.join(out, "py_longname.zip"), "w") as z:
        z.writestr("n" * 296 + ".txt", "first")
        z.writestr("second.txt", "second entry")

    # Folders named by a final separator only, with no folder attribute, as
    # most zip tools write them.
    with zipfile.ZipFile(os.path.join(out, "py_dirnames.zip"), "w") as z:
        for name in ["plain/", "nested\\deeper\\", "plain/f.txt"]:
            info = zipfile.ZipInfo(name)
            info.external_attr = 0o600 << 16
            z.writestr(info, "" if name.endswith(("/", "\\")) else "file")

    # zipfile puts a Unix mode on every entry; clear it as Windows tools do.
    nomode = os.path.join(out, "py_nomode.zip")
    with zipfile.ZipFile(nomode, "w") as z:
        z.writestr(zipfile.ZipInfo("ro.txt", date_time=(2010, 5, 6, 7, 8, 10)), "no unix mode")
    with open(nomode, "r+b") as f:
        data = f.read()
        f.seek(data.index(b"PK\x01\x02") + 38)
        f.write(bytes(4))

    subprocess.run(["zip", "-q", "-r", "-8", os.path.join(out, "zip_made.zip"), "."],
                   cwd=src, check=True)
    with open(os.path.join(out, "zip_prepended.zip"), "wb") as f:
        f.write(bytes(range(256)) * 2)
        with open(os.path.join(out, "zip_made.zip"), "rb") as z:
            f.write(z.read())


if __name__ == "__main__":
    main()
