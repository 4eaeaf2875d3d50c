#!/usr/bin/python3
"""How much of a screenshot area is not made of whole 2 x 2 blocks: a window drawn at scale 2
into a buffer of scale 2 shows each of its pixels as one uniform block, while a scale-1 buffer
enlarged by the compositor is blurred across the blocks' edges.

    doubled_pixels.py SCREENSHOT.png LEFT TOP WIDTH HEIGHT   prints the share of mixed blocks
"""
import sys

from PIL import Image


def main():
    left, top, width, height = (int(v) for v in sys.argv[2:6])
    image = Image.open(sys.argv[1]).convert("RGB").crop((left, top, left + width, top + height))
    pixels = image.load()
    mixed = total = 0
    for y in range(0, height - 1, 2):
        for x in range(0, width - 1, 2):
            total += 1
            first = pixels[x, y]
            if pixels[x + 1, y] != first or pixels[x, y + 1] != first or pixels[x + 1, y + 1] != first:
                mixed += 1
    print(f"{mixed / max(total, 1):.6f}")


if __name__ == "__main__":
    main()
