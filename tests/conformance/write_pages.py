#!/usr/bin/python3
"""Writes the pages of the conformance table: BMP files written by one of the programs letterers
use, in every depth that program writes, each beside that program's own PNG decode of it.

    write_pages.py imagemagick|pil|gimp OUTDIR

Source pictures (small odd widths and a full 480 x 640 page) are made with the Python Imaging
Library. OUTDIR/manifest.tsv lists one page a line: a name, the BMP and the PNG, tab-separated.
"""
import os
import subprocess
import sys

from PIL import Image

SIZES = [(1, 5), (3, 4), (7, 3), (481, 6), (480, 640)]
CONVERT = "/usr/bin/convert"  # Debian's ImageMagick, whatever else is first on the path


def many_colours(w, h):
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            if x >= w // 2 and y >= h // 2:
                # A flat corner, so that a run-length encoder has runs to find.
                px[x, y] = (200, 40 + (x // 32) * 9 % 200, 90)
            else:
                px[x, y] = ((x * 7 + y * 3) % 256, (x * y + 40) % 256, ((x * 13) ^ (y * 5)) % 256)
    return img


def palette_picture(w, h, colours):
    """Few colours in runs of various lengths, as a palette page has them."""
    img = Image.new("RGB", (w, h))
    px = img.load()
    table = [((i * 37) % 256, (i * 91 + 17) % 256, (i * 53 + 101) % 256) for i in range(colours)]
    for y in range(h):
        for x in range(w):
            if x < w // 3:
                index = (x * 5 + y * 3) % colours
            else:
                index = (x // 17 + y // 9) % colours
            px[x, y] = table[index]
    return img


def bilevel(w, h):
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = (255, 255, 255) if (x // 2 + y // 3 + x * y) % 3 else (0, 0, 0)
    return img


def grey(w, h):
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            v = (x * 3 + y * 7) % 256
            px[x, y] = (v, v, v)
    return img


def sources(outdir):
    """The source pictures of every size, as PNG files: {(kind, w, h): path}."""
    made = {}
    for w, h in SIZES:
        for kind, picture in (("many", many_colours(w, h)), ("pal256", palette_picture(w, h, 200)),
                              ("pal16", palette_picture(w, h, 12)), ("bilevel", bilevel(w, h)),
                              ("grey", grey(w, h))):
            path = os.path.join(outdir, "src", f"{kind}_{w}x{h}.png")
            picture.save(path)
            made[(kind, w, h)] = path
    return made


def run(args):
    # One thread a conversion: the pictures are small, and the machine is shared.
    env = dict(os.environ, MAGICK_THREAD_LIMIT="1")
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)


def imagemagick(outdir, made, manifest):
    kinds = []
    for fmt in ("BMP2", "BMP3", "BMP"):
        kinds += [(fmt, "24", "many", ["-type", "TrueColor"]),
                  (fmt, "pal8", "pal256", ["-type", "Palette"]),
                  (fmt, "pal4", "pal16", ["-type", "Palette"]),
                  (fmt, "pal1", "bilevel", ["-type", "Bilevel"]),
                  (fmt, "grey8", "grey", ["-type", "Palette"])]
    for fmt in ("BMP3", "BMP"):
        kinds += [(fmt, "rle8", "pal256", ["-type", "Palette", "-compress", "RLE"])]
    kinds += [("BMP", "565", "many", ["-define", "bmp:subtype=RGB565"]),
              ("BMP", "555", "many", ["-define", "bmp:subtype=RGB555"]),
              ("BMP", "4444", "many", ["-alpha", "on", "-define", "bmp:subtype=ARGB4444"]),
              ("BMP", "1555", "many", ["-alpha", "on", "-define", "bmp:subtype=ARGB1555"]),
              ("BMP", "32", "many", ["-alpha", "on", "-type", "TrueColorAlpha"])]
    for w, h in SIZES:
        for fmt, depth, source, options in kinds:
            name = f"imagemagick_{fmt}_{depth}_{w}x{h}"
            bmp = os.path.join(outdir, name + ".bmp")
            png = os.path.join(outdir, name + ".png")
            run([CONVERT, made[(source, w, h)]] + options + [f"{fmt}:{bmp}"])
            run([CONVERT, bmp, f"PNG32:{png}"])
            manifest.append((name, bmp, png))


def pil(outdir, made, manifest):
    for w, h in SIZES:
        pictures = {
            "1": Image.open(made[("bilevel", w, h)]).convert("1", dither=Image.Dither.NONE),
            "L": Image.open(made[("grey", w, h)]).convert("L"),
            "P256": Image.open(made[("pal256", w, h)]).convert("P", palette=Image.Palette.ADAPTIVE, colors=256),
            "P16": Image.open(made[("pal16", w, h)]).convert("P", palette=Image.Palette.ADAPTIVE, colors=16),
            "RGB": Image.open(made[("many", w, h)]).convert("RGB"),
            "RGBA": Image.open(made[("many", w, h)]).convert("RGBA"),
        }
        for mode, picture in pictures.items():
            name = f"pil_{mode}_{w}x{h}"
            bmp = os.path.join(outdir, name + ".bmp")
            png = os.path.join(outdir, name + ".png")
            picture.save(bmp, "BMP")
            Image.open(bmp).convert("RGBA").save(png)
            manifest.append((name, bmp, png))


def gimp(outdir, made, manifest):
    # rgb-format of the BMP export: 0 RGB565, 1 RGBA5551, 2 RGB555, 3 RGB888, 4 RGBA8888, 5 RGBX8888.
    rgb_formats = [("565", 0, False), ("5551", 1, True), ("555", 2, False), ("888", 3, False),
                   ("8888", 4, True), ("x888", 5, False)]
    script = []

    def export(name, image_var, rle, color_space, rgb_format):
        bmp = os.path.join(outdir, name + ".bmp")
        png = os.path.join(outdir, name + ".png")
        script.append(f'(file-bmp-save2 RUN-NONINTERACTIVE {image_var} (car (gimp-image-get-active-drawable {image_var})) '
                      f'"{bmp}" "{bmp}" {rle} {color_space} {rgb_format})')
        # GIMP's own decode of what it wrote.
        script.append(f'(let* ((back (car (file-bmp-load RUN-NONINTERACTIVE "{bmp}" "{bmp}")))) '
                      f'(file-png-save-defaults RUN-NONINTERACTIVE back (car (gimp-image-get-active-drawable back)) '
                      f'"{png}" "{png}") (gimp-image-delete back))')
        manifest.append((name, bmp, png))

    def load(source):
        return f'(car (file-png-load RUN-NONINTERACTIVE "{source}" "{source}"))'

    for w, h in SIZES:
        for depth, rgb_format, alpha in rgb_formats:
            script.append(f"(let* ((image {load(made[('many', w, h)])})) " +
                          ("(gimp-layer-add-alpha (car (gimp-image-get-active-drawable image))) " if alpha else "") +
                          "#t")
            export(f"gimp_{depth}_{w}x{h}", "image", 0, rgb_format % 2, rgb_format)
            script.append("(gimp-image-delete image))")
        for depth, source, colours in (("pal8", "pal256", 256), ("pal4", "pal16", 16), ("pal1", "bilevel", 2)):
            for rle in (0, 1):
                if rle and colours == 2:
                    continue  # RLE is for 4 and 8 bits
                script.append(f"(let* ((image {load(made[(source, w, h)])})) "
                              f"(gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE {colours} "
                              "FALSE FALSE \"\")")
                export(f"gimp_{depth}{'rle' if rle else ''}_{w}x{h}", "image", rle, 0, 0)
                script.append("(gimp-image-delete image))")
        script.append(f"(let* ((image {load(made[('grey', w, h)])})) (gimp-image-convert-grayscale image)")
        export(f"gimp_grey8_{w}x{h}", "image", 0, 1, 0)
        export(f"gimp_grey8rle_{w}x{h}", "image", 1, 0, 0)
        script.append("(gimp-image-delete image))")

    batch = "(begin " + " ".join(script) + ")"
    profile = os.path.join(outdir, "gimp-profile")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "gimprc"), "w") as rc:
        # One thread: the pictures are small, and the machine is shared.
        rc.write("(num-processors 1)\n")
    env = dict(os.environ, GIMP2_DIRECTORY=profile, GEGL_THREADS="1")
    result = subprocess.run(["gimp-console", "-i", "-n", "-d", "-f", "--no-shm", "-b", batch, "-b", "(gimp-quit 0)"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if "batch command executed successfully" not in result.stdout:
        sys.exit("gimp-console failed:\n" + result.stdout)


def main():
    program, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.join(outdir, "src"), exist_ok=True)
    made = sources(outdir)
    manifest = []
    {"imagemagick": imagemagick, "pil": pil, "gimp": gimp}[program](outdir, made, manifest)
    with open(os.path.join(outdir, "manifest.tsv"), "w") as out:
        for name, bmp, png in manifest:
            if not (os.path.exists(bmp) and os.path.exists(png)):
                sys.exit(f"{program} wrote no {bmp} or no {png}")
            out.write(f"{name}\t{bmp}\t{png}\n")


if __name__ == "__main__":
    main()
