#!/usr/bin/env python3
"""Writes the image-server module's data file: the project's own artwork
(administration navigation buttons and logo bar, error-page icons, the
shopping basket's pictures and the six digit fonts of the page counter),
drawn here from a small bitmap font and written as GIF images in the
module's IMAGE element syntax.

    make_image_data.py OUTPUT
"""

import sys

# A 5x7 bitmap font: seven rows of five pixels per character.
FONT = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "!": ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
    " ": ["00000"] * 7,
}


class Picture:
    """A width x height grid of palette indexes."""

    def __init__(self, width, height, palette, background=0):
        self.width, self.height, self.palette = width, height, palette
        self.pixels = [[background] * width for _ in range(height)]

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def box(self, left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                self.dot(x, y, colour)

    def text(self, words, left, top, colour, scale=1):
        for offset, character in enumerate(words):
            rows = FONT[character]
            for row, bits in enumerate(rows):
                for column, bit in enumerate(bits):
                    if bit == "1":
                        self.box(left + (offset * 6 + column) * scale, top + row * scale,
                                 left + (offset * 6 + column + 1) * scale, top + (row + 1) * scale, colour)

    def gif(self):
        """The picture as a GIF89a file, its pixel data LZW-coded without
        compression (a clear code before the code table would grow)."""
        palette = self.palette + [(0, 0, 0)] * (256 - len(self.palette))
        out = bytearray(b"GIF89a")
        out += self.width.to_bytes(2, "little") + self.height.to_bytes(2, "little")
        out += bytes([0xF7, 0, 0])
        for red, green, blue in palette:
            out += bytes([red, green, blue])
        out += b"," + bytes(4) + self.width.to_bytes(2, "little") + self.height.to_bytes(2, "little") + b"\x00"
        out += b"\x08"
        codes, run = [256], 0
        for row in self.pixels:
            for index in row:
                if run == 250:
                    codes.append(256)
                    run = 0
                codes.append(index)
                run += 1
        codes.append(257)
        data, buffer, bits = bytearray(), 0, 0
        for code in codes:
            buffer |= code << bits
            bits += 9
            while bits >= 8:
                data.append(buffer & 0xFF)
                buffer >>= 8
                bits -= 8
        if bits:
            data.append(buffer & 0xFF)
        for start in range(0, len(data), 255):
            block = data[start:start + 255]
            out += bytes([len(block)]) + block
        out += b"\x00;"
        return bytes(out)


def button(label, depressed):
    """A navigation button of the administration frame."""
    face, light, shade, ink = (0xCC, 0xCC, 0xCC), (0xFF, 0xFF, 0xFF), (0x66, 0x66, 0x66), (0x00, 0x33, 0x66)
    if depressed:
        face, light, shade = (0x99, 0x99, 0xAA), (0x66, 0x66, 0x66), (0xFF, 0xFF, 0xFF)
    width = max(120, len(label) * 6 + 12)
    picture = Picture(width, 24, [face, light, shade, ink])
    picture.box(0, 0, width, 1, 1)
    picture.box(0, 0, 1, 24, 1)
    picture.box(0, 23, width, 24, 2)
    picture.box(width - 1, 0, width, 24, 2)
    shift = 1 if depressed else 0
    picture.text(label, (width - len(label) * 6 + 1) // 2 + shift, 9 + shift, 3)
    return picture.gif()


def logo_bar():
    picture = Picture(200, 40, [(0x00, 0x33, 0x66), (0xFF, 0xCC, 0x00), (0xFF, 0xFF, 0xFF)])
    picture.text("OXA", 8, 6, 1, scale=4)
    picture.text("SERVER", 90, 16, 2, scale=1)
    return picture.gif()


def icon(kind):
    """The error pages' icons: caution (a triangle), bug and note (discs)."""
    colours = {"caution": (0xFF, 0xCC, 0x00), "bug": (0xCC, 0x22, 0x22), "note": (0x33, 0x66, 0xCC)}
    picture = Picture(32, 32, [(0xFF, 0xFF, 0xFF), colours[kind], (0x00, 0x00, 0x00)])
    for y in range(32):
        for x in range(32):
            if kind == "caution":
                inside = y >= 2 and abs(x - 15.5) <= (y - 2) / 2
            else:
                inside = (x - 15.5) ** 2 + (y - 15.5) ** 2 <= 15 ** 2
            if inside:
                picture.dot(x, y, 1)
    picture.text({"caution": "!", "bug": "X", "note": "i"}[kind], 11, 9 if kind != "caution" else 12, 2, scale=2)
    return picture.gif()


def basket(kind):
    """The shopping basket's pictures: the basket, its add and remove marks,
    and the trash can of a basket line's delete button."""
    picture = Picture(24, 24, [(0xFF, 0xFF, 0xFF), (0x66, 0x44, 0x22), (0x00, 0x66, 0x00), (0xAA, 0x00, 0x00)])
    if kind == "ShoppingBasketTrashcan":
        picture.box(5, 3, 19, 5, 1)
        picture.box(10, 1, 14, 3, 1)
        picture.box(6, 6, 18, 22, 1)
        for x in (9, 12, 15):
            picture.box(x, 8, x + 1, 20, 0)
    elif kind == "Basket":
        picture.box(3, 10, 21, 20, 1)
        picture.box(6, 4, 8, 10, 1)
        picture.box(16, 4, 18, 10, 1)
        picture.box(6, 4, 18, 6, 1)
    else:
        picture.box(4, 10, 20, 14, 2 if kind == "BasketAdd" else 3)
        if kind == "BasketAdd":
            picture.box(10, 4, 14, 20, 2)
    return picture.gif()


# The counter's built-in fonts: ink, paper and scale of each.
COUNTER_FONTS = {
    "odometer": ((0xFF, 0xFF, 0xFF), (0x10, 0x10, 0x10), 2),
    "digitBlueGlow": ((0x99, 0xDD, 0xFF), (0x00, 0x11, 0x44), 2),
    "greeny": ((0x33, 0xEE, 0x33), (0x00, 0x22, 0x00), 2),
    "redDigital": ((0xFF, 0x22, 0x22), (0x11, 0x00, 0x00), 2),
    "smallBlue": ((0x00, 0x33, 0xCC), (0xFF, 0xFF, 0xFF), 1),
    "saintFrancis": ((0x66, 0x33, 0x00), (0xFF, 0xF4, 0xDD), 2),
}


def digit(font, value):
    ink, paper, scale = COUNTER_FONTS[font]
    picture = Picture(7 * scale + 2, 9 * scale + 2, [paper, ink])
    picture.text(str(value), scale + 1, scale + 1, 1, scale=scale)
    return picture.gif()


def images():
    navigation = {"AdminSettings": "SETTINGS", "AdminModules": "MODULES", "AdminDomains": "DOMAINS",
                  "AdminSecurity": "SECURITY", "AdminRegions": "REGIONS", "AdminDomainSecurity": "SECURITY"}
    for name, label in navigation.items():
        yield name, button(label, False)
        yield name + "Depressed", button(label, True)
    yield "OXALogoBar", logo_bar()
    for kind in ("caution", "bug", "note"):
        yield "error" + kind.capitalize() + "Icon", icon(kind)
    for kind in ("Basket", "BasketAdd", "BasketRemove", "ShoppingBasketTrashcan"):
        yield kind, basket(kind)
    for font in COUNTER_FONTS:
        for value in range(10):
            yield f"{font}Digit{value}", digit(font, value)


def main():
    lines = ["This file is made by make_image_data.py when the image-server module is built.", ""]
    for name, data in images():
        lines.append(f'<IMAGE name="{name}">')
        text = data.hex().upper()
        lines += [text[start:start + 64] for start in range(0, len(text), 64)]
        lines.append("</IMAGE>")
    with open(sys.argv[1], "w", newline="\n") as output:
        output.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
