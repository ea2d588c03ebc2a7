#!/usr/bin/env python3
"""Writes the small seed archives of the zip reader fuzzer into argv[1]."""
import io
import os
import sys
import zipfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive", "zip"))
from make_fixtures import Unseekable  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def save(name, build):
    buf = io.BytesIO()
    build(buf)
    with open(os.path.join(out, name), "wb") as f:
        f.write(buf.getvalue())


def mixed(buf):
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("Css/", b"")
        z.writestr("Css/style.css", b"body { color: red; }\n" * 8)
        z.writestr(zipfile.ZipInfo("photo.gz"), bytes(range(64)))
        z.comment = b"feed package"


def names(buf):
    with zipfile.ZipFile(buf, "w") as z:
        for n in ["../up.txt", "a/../../b", "C:\\x", "\\x", "/abs", "link/x", "hard", "ok.txt"]:
            z.writestr(zipfile.ZipInfo(n), n)


def stream(buf):
    with zipfile.ZipFile(Unseekable(buf), "w", zipfile.ZIP_DEFLATED) as z:
        with z.open("streamed.txt", "w") as m:
            m.write(b"data descriptor follows\n" * 4)


def prepended(buf):
    buf.write(b"#!/bin/sh\nexit 0\n")
    with zipfile.ZipFile(buf, "a", zipfile.ZIP_DEFLATED) as z:
        z.writestr("inner.txt", b"after leading data")


save("mixed.zip", mixed)
save("names.zip", names)
save("stream.zip", stream)
save("prepended.zip", prepended)
