#!/usr/bin/env python3
"""Writes the editor's two sample themes beside this script: RSSThemes/<name>
(themes.html, Css/style.css, Css/theme.css, Images/) and the thumbnail
RSSImg/<name>.png (100 x 75) the Basic view shows for each. The build copies
both folders beside the programs."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                   for y in range(height))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


TEMPLATE = """<html>
<head>
<title>{name}</title>
<link id="cssid" href="Css/theme.css" type="text/css" rel="stylesheet" />
</head>
<body>
<div style="overflow:hidden;">
<table id="feed_table" width="100%" cellpadding="0" cellspacing="0" border="0" align="center">
<tr>
<td>
<table id="tableid" width="100%" cellpadding="4" cellspacing="0" border="0">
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

STYLE = """body{{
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

THEMES = [
    # name, page, title, title text, description, description text, accent
    ("Harbor", "#0b2a45", "#12507d", "#ffffff", "#dce9f4", "#0b2a45", "#f2a03d"),
    ("Meadow", "#24431c", "#4f7d2c", "#fffbe8", "#f3f6df", "#24431c", "#d9c43a"),
]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    for name, page, title, title_text, desc, desc_text, accent in THEMES:
        base = os.path.join(HERE, "RSSThemes", name)
        stripe = name.lower() + "-stripe.png"
        style = STYLE.format(page=page, stripe=stripe, title=title, title_text=title_text,
                             desc=desc, desc_text=desc_text, accent=accent)
        write(os.path.join(base, "themes.html"), TEMPLATE.format(name=name).encode())
        write(os.path.join(base, "Css", "style.css"), style.encode())
        write(os.path.join(base, "Css", "theme.css"), style.encode())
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


if __name__ == "__main__":
    main()
