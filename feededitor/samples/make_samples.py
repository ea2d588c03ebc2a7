#!/usr/bin/env python3
"""Writes the feed editor's themes: the two sample themes beside this script,
RSSThemes/<name> (themes.html, Css/style.css, Css/theme.css, Images/) with
the thumbnail RSSImg/<name>.png (100 x 75) the Basic view shows for each
(the build copies both folders beside the programs), and the two small
fixture themes of the feed editor tests in tests/feededitor/fixtures/RSSThemes:
Plain (a UTF-8 style sheet without a byte-order mark, no Images folder) and
Dots (a UTF-16LE style sheet with a byte-order mark and CR LF, two images)."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "feededitor", "fixtures")


def png(width, height, pixel, level=9):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                   for y in range(height))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, level)) + chunk(b"IEND", b""))


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


TEMPLATE = """<html>
<head>
<title>{name}</title>
<link id="cssid" href="Css/theme.css" type="text/css" rel="stylesheet" />
</head>
<body>
<div style="overflow:hidden;{height}">
<table id="feed_table" width="100%" cellpadding="0" cellspacing="0" border="0" align="center">
<tr>
<td>
<table id="tableid" width="100%" cellpadding="{padding}" cellspacing="0" border="0">
<tr>
<td class="HeaderOpa">Title</td>
</tr>
<tr>
<td class="DescOpa">Description</td>
</tr>
</table>
</td>
</tr><!--endtr-->
</table>
</div>
</body>
</html>
"""


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def utf16(text):
    return b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le")


# The sample themes.

SAMPLE_STYLE = """body{{
margin:0px;
background-color:{page};
background-image:url(../Images/{stripe});
background-repeat:repeat-x;
}}
.HeaderOpa{{
    font-size: 22px;
    font-family: Verdana;
    font-style: normal;
    font-weight: bold;
    color: {title_text};
    background-color: {title};
    border-left: 6px solid {accent};
}}
.DescOpa{{
    font-size: 15px;
    font-family: Verdana;
    font-weight: normal;
    color: {desc_text};
    background-color: {desc};
}}
"""

SAMPLES = [
    # name, page, title, title text, description, description text, accent
    ("Harbor", "#0b2a45", "#12507d", "#ffffff", "#dce9f4", "#0b2a45", "#f2a03d"),
    ("Meadow", "#24431c", "#4f7d2c", "#fffbe8", "#f3f6df", "#24431c", "#d9c43a"),
]


def write_samples():
    for name, page, title, title_text, desc, desc_text, accent in SAMPLES:
        base = os.path.join(HERE, "RSSThemes", name)
        stripe = name.lower() + "-stripe.png"
        style = SAMPLE_STYLE.format(page=page, stripe=stripe, title=title,
                                    title_text=title_text, desc=desc, desc_text=desc_text,
                                    accent=accent).encode()
        write(os.path.join(base, "themes.html"),
              TEMPLATE.format(name=name, height="", padding=4).encode())
        write(os.path.join(base, "Css", "style.css"), style)
        write(os.path.join(base, "Css", "theme.css"), style)
        top, bottom = rgb(page), rgb(title)
        write(os.path.join(base, "Images", stripe),
              png(1, 24, lambda x, y: tuple(t + (b - t) * y // 23 for t, b in zip(top, bottom))))

        # The thumbnail: the page colour, a title bar with its accent and
        # three text lines, a description panel with two.
        def pixel(x, y):
            if 8 <= y < 30 and 6 <= x < 94:
                if x < 10:
                    return rgb(accent)
                if 14 <= y < 18 and 14 <= x < 70:
                    return rgb(title_text)
                if 22 <= y < 25 and 14 <= x < 56:
                    return rgb(title_text)
                return rgb(title)
            if 34 <= y < 66 and 6 <= x < 94:
                if (42 <= y < 45 and 12 <= x < 88) or (50 <= y < 53 and 12 <= x < 74):
                    return rgb(desc_text)
                return rgb(desc)
            return rgb(page)

        write(os.path.join(HERE, "RSSImg", name + ".png"), png(100, 75, pixel))


# The test fixture themes.

FIXTURE_STYLE = """body{{
margin:0px;
background-color:{page};
}}
.HeaderOpa{{
    font-size: 20px;
    font-family: Verdana;
    font-style: normal;
    font-weight: bold;
    color: #ffffff;
    background-color: {title};
{extra}}}
.DescOpa{{
    font-size: 14px;
    font-family: Verdana;
    font-weight: normal;
    color: #000000;
    background-color: {desc};
}}
"""


def fixture(name, page, title, desc, extra, utf16_style, images):
    base = os.path.join(FIXTURES, "RSSThemes", name)
    write(os.path.join(base, "themes.html"),
          TEMPLATE.format(name=name, height=" height:300px;", padding=0).encode())
    css = FIXTURE_STYLE.format(page=page, title=title, desc=desc, extra=extra)
    write(os.path.join(base, "Css", "style.css"), utf16(css) if utf16_style else css.encode())
    write(os.path.join(base, "Css", "theme.css"), utf16(css))
    for i, colour in enumerate(images, 1):
        write(os.path.join(base, "Images", "dot%d.png" % i),
              png(4, 4, lambda x, y, c=colour: c, level=-1))


def write_fixtures():
    fixture("Plain", "#ffffff", "#336699", "#e0e8f0", "", False, [])
    fixture("Dots", "#202020", "#802020", "#303030",
            "    background-image: url(../Images/dot1.png);\n    padding: 2px;\n", True,
            [(255, 64, 64), (64, 64, 255)])


if __name__ == "__main__":
    write_samples()
    write_fixtures()
