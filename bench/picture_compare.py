#!/usr/bin/env python3
"""Compares a terminal's screenshot with what it should show (terminal_picture_measure's PPM).

picture_compare.py EXPECTED.ppm SCREENSHOT.ppm ROWS_AS_PIXELS CELL_HEIGHT

Finds where the 80 x 25 cells sit in the screenshot (the window may have borders), then counts
the pixels that differ: in the rows shown as pixels each channel must be within 1 of the EGA
colour (sixel registers are whole percentages); the rows drawn as symbols are counted apart,
within the 256-colour palette's distance, since braille dots stand for the pixels there.
"""
import sys


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b'P6', path
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


def main():
    expected_path, shot_path = sys.argv[1], sys.argv[2]
    pixel_rows, cell_height = int(sys.argv[3]), int(sys.argv[4])
    ew, eh, expected = read_ppm(expected_path)
    sw, sh, shot = read_ppm(shot_path)
    split = pixel_rows * cell_height

    def differs(x, y, ox, oy, tolerance):
        e = (y * ew + x) * 3
        s = ((y + oy) * sw + x + ox) * 3
        return any(abs(expected[e + i] - shot[s + i]) > tolerance for i in range(3))

    # Where the cells are: the offset at which most of a spread of drawn pixels match, each
    # candidate given up at its first miss after the best so far.
    background = expected[0:3]
    samples = [(x, y) for y in range(0, split, 3) for x in range(0, ew, 5)
               if expected[(y * ew + x) * 3:(y * ew + x) * 3 + 3] != background]
    samples = samples[::max(1, len(samples) // 300)] + [(0, 0), (ew - 1, split - 1)]
    best = (-1, 0, 0)
    for oy in range(0, sh - eh + 1):
        for ox in range(0, sw - ew + 1):
            good = 0
            for x, y in samples:
                if differs(x, y, ox, oy, 1):
                    break
                good += 1
            if good > best[0]:
                best = (good, ox, oy)
    _, ox, oy = best
    pixel_bad = sum(differs(x, y, ox, oy, 1) for y in range(split) for x in range(ew))
    symbol_bad = sum(differs(x, y, ox, oy, 12) for y in range(split, eh) for x in range(ew))
    print('cells at %d,%d; pixel rows 1-%d: %d of %d pixels differ; symbol rows: %d of %d differ'
          % (ox, oy, pixel_rows, pixel_bad, split * ew, symbol_bad, (eh - split) * ew))
    return 0 if pixel_bad == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
