#!/usr/bin/python3
"""Writes the board of many small flashes that bench/gerber_bench.cpp makes
(gerberbench::ManySmallFlashes): pairs of 0.6 x 0.5 mm rectangles (every
fourth row turned) and rows of round 0.5 mm test points on a 2 mm grid.

    bench/gerber/make_many_flashes.py FLASHES > board.gbr

so that bench/gerber/compare.sh can time it against gerbv (put the file in
a folder of its own and name that folder in EXAMPLES).
"""
import math
import sys


def main():
    flashes = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
    out = sys.stdout
    out.write("G04 generated board of many small pads*\n%FSLAX46Y46*%\n%MOMM*%\n")
    out.write("%ADD10R,0.600000X0.500000*%\n%ADD11R,0.500000X0.600000*%\n%ADD12C,0.500000*%\n")
    columns = int(math.ceil(math.sqrt(flashes / 2.0)))
    aperture = -1
    for i in range(flashes):
        part = i // 2
        x = (part % columns) * 2000000
        y = (part // columns) * 2000000
        row = part // columns
        kind = 12 if row % 7 == 6 else 11 if row % 4 == 3 else 10
        if kind != aperture:
            out.write("D%d*\n" % kind)
            aperture = kind
        shift = -500000 if i % 2 == 0 else 500000
        if kind == 11:
            out.write("X%dY%dD03*\n" % (x, y + shift))
        else:
            out.write("X%dY%dD03*\n" % (x + shift, y))
    out.write("M02*\n")


if __name__ == "__main__":
    main()
