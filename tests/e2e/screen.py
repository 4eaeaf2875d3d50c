#!/usr/bin/python3
"""What the X screen shows, for the end-to-end scripts, read straight from the server ($DISPLAY)
or from a screenshot file.

    screen.py captions [PNG]   "left top width height" of each caption bar, top first
    screen.py keep FILE        keeps the screen as it is now (raw pixels) for `changed`
    screen.py changed FILE     how many pixels differ now from FILE

Captions: the program fills the active window's caption with one colour (navy), so a bar of
that colour is a caption. Under Wayland the program's windows live inside the compositor and
can't be asked for their place; this finds them from what is shown. The bar's first row is
whole (the icon, the title and the close box are drawn below it), but for a pointer a
compositor may draw over it; small navy spots, like an icon's pixels, are too short to count.
"""
import os
import re
import signal
import sys

from PIL import Image, ImageChops, ImageGrab

CAPTION = bytes((0, 0, 128))
MIN_RUN = 40
MAX_GAP = 40  # a pointer over the caption


def grab():
    return ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB")


def runs(row):
    """Navy runs of at least MIN_RUN pixels, those a pointer drawn over the bar splits joined."""
    joined = []
    for match in re.finditer(b"(?:" + re.escape(CAPTION) + b"){%d,}" % MIN_RUN, row):
        start, end = match.start(), match.end()
        start += -start % 3  # a run is whole pixels
        if end - start < MIN_RUN * 3:
            continue
        left, right = start // 3, end // 3
        if joined and left - joined[-1][1] <= MAX_GAP:
            joined[-1][1] = right
        else:
            joined.append([left, right])
    return joined


def captions(image):
    width, height = image.size
    data = image.tobytes()
    bars = []  # [left, top, width, height]: left and width from the first row
    for y in range(height):
        for left, right in runs(data[y * width * 3:(y + 1) * width * 3]):
            for bar in bars:
                if bar[1] + bar[3] == y and left < bar[0] + bar[2] and right > bar[0]:
                    bar[3] += 1
                    break
            else:
                bars.append([left, y, right - left, 1])
    return [bar for bar in bars if bar[3] >= 8]


def main():
    # A caller that reads only the first caption closes the pipe early; that is no error.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    command = sys.argv[1]
    if command == "captions":
        image = Image.open(sys.argv[2]).convert("RGB") if len(sys.argv) > 2 else grab()
        for bar in captions(image):
            print(*bar)
    elif command == "keep":
        image = grab()
        with open(sys.argv[2], "wb") as f:
            f.write(b"%d %d\n" % image.size)
            f.write(image.tobytes())
    elif command == "changed":
        with open(sys.argv[2], "rb") as f:
            size = tuple(int(v) for v in f.readline().split())
            kept = Image.frombytes("RGB", size, f.read())
        now = grab()
        if now.size != kept.size:
            print(now.size[0] * now.size[1])
            return
        difference = ImageChops.difference(now, kept).convert("L").point(lambda v: 255 if v else 0)
        print(difference.histogram()[255])
    else:
        sys.exit("usage: screen.py captions [PNG] | keep FILE | changed FILE")


if __name__ == "__main__":
    main()
