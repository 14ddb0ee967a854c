"""The pictures of the books' subjects: a stamp of tuxpaint-stamps-default,
a drawing of openclipart-svg made into a picture by rsvg-convert (either
mirrored where the table says so), or a silhouette drawn here for the
subjects no picture shows. Every picture is RGBA with a transparent ground."""

import functools
import io
import math
import pathlib
import subprocess

from PIL import Image, ImageDraw

from sources import CLIPART, PICTURE, SHAPE_COLOURS, STAMPS, TALK

SIZE = 512  # silhouettes are drawn on a square of this side


def _stop(message):
    raise SystemExit(f"error: {message}")


def stamp(path):
    """The stamp at `path` (under STAMPS, without ".png"), RGBA, cut to what
    it shows."""
    file = pathlib.Path(STAMPS) / f"{path}.png"
    if not file.is_file():
        _stop(f"{file}: no such stamp; install tuxpaint-stamps-default (scripts/deps-content.sh)")
    image = Image.open(file).convert("RGBA")
    box = image.getchannel("A").point(lambda a: 255 if a > 24 else 0).getbbox()
    return image.crop(box) if box else image


CLIPART_SIDE = 1024  # a drawing's longer side, in pixels, as it is made into a picture


def _render(file, zoom):
    """The drawing `file` made into an RGBA picture at `zoom`, cut to what it shows."""
    try:
        run = subprocess.run(["rsvg-convert", "--format", "png", "--zoom", f"{zoom:.5f}", "--", str(file)],
                             capture_output=True, check=True)
    except FileNotFoundError:
        _stop("rsvg-convert: not installed; install librsvg2-bin (scripts/deps-content.sh)")
    except subprocess.CalledProcessError as e:
        _stop(f"{file}: rsvg-convert failed: {e.stderr.decode(errors='replace').strip()}")
    image = Image.open(io.BytesIO(run.stdout)).convert("RGBA")
    box = image.getchannel("A").point(lambda a: 255 if a > 24 else 0).getbbox()
    return image.crop(box) if box else image


@functools.lru_cache(maxsize=None)
def clipart(path):
    """The drawing at `path` (under CLIPART, without ".svg") as an RGBA picture
    whose longer side is CLIPART_SIDE, cut to what it shows."""
    file = pathlib.Path(CLIPART) / f"{path}.svg"
    if not file.is_file():
        _stop(f"{file}: no such drawing; install openclipart-svg (scripts/deps-content.sh)")
    first = _render(file, 1.0)
    return _render(file, CLIPART_SIDE / max(first.size))


def picture(name):
    """The picture of subject `name` (a model's code name)."""
    if name.startswith("Talk") and name[len("Talk"):] in TALK:
        main, second = SHAPE_COLOURS["Talk"]
        return silhouette("bubble", main, second, TALK[name[len("Talk"):]])
    source = PICTURE.get(name)
    if source is None:
        _stop(f"tools/content_art/sources.py: no picture for '{name}'")
    mirrored = source.startswith("~")
    source = source.lstrip("~")
    if source.startswith("shape:"):
        main, second = SHAPE_COLOURS.get(name, ((200, 120, 60), (90, 160, 70)))
        image = silhouette(source[len("shape:"):], main, second)
    elif source.startswith("svg:"):
        image = clipart(source[len("svg:"):])
    else:
        image = stamp(source)
    return image.transpose(Image.Transpose.FLIP_LEFT_RIGHT) if mirrored else image


# ---------------------------------------------------------------- silhouettes

def _dark(c, k=0.55):
    return tuple(int(v * k) for v in c[:3])


def _canvas():
    image = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    return image, ImageDraw.Draw(image)


def _ellipse(d, box, fill, width=8):
    d.ellipse(box, fill=fill, outline=_dark(fill), width=width)


def _poly(d, points, fill, width=8):
    d.polygon(points, fill=fill, outline=_dark(fill), width=width)


def _leaf(d, x, y, colour, tilt=0.0):
    pts = [(x + 60 * math.cos(tilt + a) * (1 if i % 2 else 0.35), y - 60 * math.sin(tilt + a) * (1 if i % 2 else 0.35))
           for i, a in enumerate([0, math.pi / 2, math.pi, 3 * math.pi / 2])]
    _poly(d, [(x, y), (x + 70 * math.cos(tilt + 0.9), y - 70 * math.sin(tilt + 0.9)),
              (x + 90 * math.cos(tilt + 0.3), y - 90 * math.sin(tilt + 0.3))], colour, 5)
    del pts


def silhouette(kind, main, second, text=""):
    image, d = _canvas()
    kind, _, variant = kind.partition("-")
    if kind == "turtle":
        for x in (120, 370):
            for y in (300, 390):
                _ellipse(d, (x - 40, y - 30, x + 40, y + 30), second)
        _ellipse(d, (400, 260, 500, 340), second)
        _ellipse(d, (70, 180, 440, 420), main)
        for cx, cy in ((190, 260), (320, 260), (255, 340), (160, 350), (350, 350)):
            _poly(d, [(cx + 40 * math.cos(a * math.pi / 3), cy + 40 * math.sin(a * math.pi / 3)) for a in range(6)],
                  _dark(main, 0.8), 5)
        d.ellipse((465, 285, 480, 300), fill=(20, 20, 20))
        if variant == "spiky":
            for x in range(110, 420, 45):
                _poly(d, [(x, 215 - abs(x - 255) * 0.25), (x + 22, 160 - abs(x - 255) * 0.25),
                          (x + 44, 215 - abs(x - 255) * 0.25)], _dark(main, 0.7), 4)
        if variant == "sea":
            for x, y in ((100, 420), (390, 430)):
                _poly(d, [(x - 60, y), (x + 60, y - 20), (x + 30, y + 50)], second, 5)
    elif kind == "crocodile":
        _poly(d, [(10, 300), (180, 250), (380, 250), (505, 285), (505, 320), (380, 330), (180, 340)], main)
        for x in (150, 330):
            _poly(d, [(x, 330), (x + 50, 330), (x + 40, 390), (x - 10, 390)], main)
        for x in range(200, 380, 30):
            _poly(d, [(x, 252), (x + 15, 225), (x + 30, 252)], _dark(main, 0.8), 4)
        for x in range(400, 500, 20):
            _poly(d, [(x, 300), (x + 8, 310), (x + 16, 300)], (250, 250, 250), 2)
        d.ellipse((420, 262, 440, 282), fill=second, outline=(20, 20, 20), width=4)
    elif kind == "salamander":
        d.line([(40, 330), (140, 270), (260, 290), (370, 250), (470, 260)], fill=main, width=70, joint="curve")
        for x, y in ((160, 290), (340, 265)):
            d.line([(x, y), (x - 30, y + 80)], fill=main, width=28)
            d.line([(x, y), (x + 30, y + 80)], fill=main, width=28)
        for x, y in ((100, 300), (200, 270), (280, 280), (380, 245), (450, 255)):
            d.ellipse((x - 18, y - 18, x + 18, y + 18), fill=second)
    elif kind == "octopus":
        for i in range(8):
            a = math.pi * (0.1 + 0.8 * i / 7)
            x0, y0 = 256 + 90 * math.cos(a), 300
            d.line([(x0, y0), (256 + 220 * math.cos(a), 300 + 170 * math.sin(a)),
                    (256 + 240 * math.cos(a) + 30, 300 + 150 * math.sin(a) + 40)], fill=main, width=36, joint="curve")
        _ellipse(d, (120, 60, 392, 340), main)
        for x in (205, 305):
            d.ellipse((x - 28, 190, x + 28, 246), fill=(255, 255, 255), outline=(30, 30, 30), width=5)
            d.ellipse((x - 12, 208, x + 12, 232), fill=(20, 20, 20))
        for x, y in ((170, 120), (330, 110), (256, 90)):
            d.ellipse((x - 14, y - 14, x + 14, y + 14), fill=second)
    elif kind == "scorpion":
        _ellipse(d, (140, 260, 380, 360), main)
        d.line([(370, 300), (450, 240), (460, 140), (400, 90)], fill=main, width=40, joint="curve")
        _poly(d, [(400, 70), (360, 100), (410, 115)], second)
        for side in (-1, 1):
            for i in range(4):
                x = 180 + 50 * i
                d.line([(x, 310), (x - 20, 310 + side * 90)], fill=_dark(main, 0.8), width=16)
        for y in (250, 370):
            d.line([(160, 310), (80, y)], fill=main, width=26)
            _ellipse(d, (30, y - 35, 100, y + 35), main)
    elif kind == "snake":
        pts = [(40 + i * 11, 300 + 80 * math.sin(i / 6.0)) for i in range(38)]
        d.line(pts, fill=main, width=56, joint="curve")
        for i in range(2, 38, 4):
            x, y = pts[i]
            _poly(d, [(x - 12, y), (x, y - 16), (x + 12, y), (x, y + 16)], second, 3)
        x, y = pts[-1]
        _ellipse(d, (x - 30, y - 40, x + 60, y + 30), main)
        d.ellipse((x + 25, y - 20, x + 40, y - 5), fill=(250, 220, 40))
        d.line([(x + 60, y), (x + 90, y - 10), (x + 100, y + 8)], fill=(220, 30, 40), width=6)
    elif kind == "helicopter":
        _ellipse(d, (110, 180, 360, 360), main)
        _poly(d, [(340, 250), (490, 240), (500, 280), (340, 300)], main)
        _poly(d, [(470, 190), (500, 190), (500, 290), (480, 290)], main)
        d.line([(60, 150), (420, 150)], fill=second, width=16)
        d.line([(235, 150), (235, 185)], fill=second, width=16)
        _ellipse(d, (140, 210, 250, 290), (170, 220, 250))
        d.line([(120, 400), (360, 400)], fill=second, width=14)
        for x in (180, 300):
            d.line([(x, 350), (x, 400)], fill=second, width=12)
    elif kind == "igloo":
        d.pieslice((40, 120, 472, 560), 180, 360, fill=main, outline=_dark(main, 0.6), width=8)
        for y in (220, 280):
            d.line([(60 + (y - 200) * 0.2, y), (452 - (y - 200) * 0.2, y)], fill=second, width=6)
        for x in (140, 250, 370):
            d.line([(x, 220), (x, 280)], fill=second, width=6)
        d.pieslice((190, 250, 322, 450), 180, 360, fill=(60, 80, 120), outline=_dark(main, 0.6), width=8)
        d.line([(30, 342), (482, 342)], fill=second, width=10)
    elif kind == "kite":
        _poly(d, [(256, 30), (420, 200), (256, 400), (92, 200)], main)
        _poly(d, [(256, 30), (420, 200), (256, 200)], second)
        _poly(d, [(256, 200), (92, 200), (256, 400)], second)
        d.line([(256, 400), (220, 450), (290, 480), (240, 510)], fill=(60, 60, 60), width=6)
        for x, y in ((225, 448), (285, 478)):
            _poly(d, [(x - 18, y - 10), (x + 18, y + 10), (x + 18, y - 10), (x - 18, y + 10)], main, 3)
    elif kind == "crown":
        _poly(d, [(60, 380), (60, 170), (150, 270), (256, 120), (362, 270), (452, 170), (452, 380)], main)
        d.rectangle((60, 350, 452, 400), fill=_dark(main, 0.85), outline=_dark(main), width=6)
        for x, c in ((150, second), (256, (60, 120, 230)), (362, second)):
            d.ellipse((x - 25, 300, x + 25, 350), fill=c, outline=(60, 30, 20), width=4)
        for x, y in ((60, 170), (256, 120), (452, 170)):
            d.ellipse((x - 20, y - 20, x + 20, y + 20), fill=(250, 250, 250), outline=(90, 90, 90), width=3)
    elif kind == "umbrella":
        d.pieslice((40, 60, 472, 420), 180, 360, fill=main, outline=_dark(main), width=8)
        for x in (148, 256, 364):
            d.line([(x, 240), (256, 60)], fill=_dark(main, 0.8), width=5)
        d.line([(256, 240), (256, 430)], fill=second, width=16)
        d.arc((196, 390, 256, 470), 0, 180, fill=second, width=16)
    elif kind == "xylophone":
        colours = [(230, 60, 60), (250, 150, 40), (250, 220, 50), (80, 190, 80), (60, 140, 230), (150, 80, 200)]
        for i, c in enumerate(colours):
            x = 60 + i * 70
            h = 320 - i * 30
            d.rounded_rectangle((x, 256 - h / 2, x + 55, 256 + h / 2), 12, fill=c, outline=_dark(c), width=6)
        d.line([(40, 150), (470, 190)], fill=(120, 80, 40), width=14)
        d.line([(40, 362), (470, 322)], fill=(120, 80, 40), width=14)
        d.line([(300, 470), (420, 380)], fill=(120, 80, 40), width=10)
        d.ellipse((405, 360, 440, 395), fill=(230, 60, 60))
    elif kind == "yoyo":
        _ellipse(d, (90, 150, 422, 482), main)
        _ellipse(d, (176, 236, 336, 396), second)
        d.ellipse((236, 296, 276, 336), fill=_dark(main))
        d.line([(256, 316), (256, 20)], fill=(90, 90, 90), width=6)
        d.ellipse((236, 10, 276, 40), outline=(90, 90, 90), width=6)
    elif kind == "round":
        _ellipse(d, (70, 110, 442, 482), main)
        if variant == "bumpy":
            for a in range(0, 360, 40):
                x, y = 256 + 120 * math.cos(math.radians(a)), 296 + 120 * math.sin(math.radians(a))
                _ellipse(d, (x - 60, y - 60, x + 60, y + 60), main, 5)
        d.ellipse((150, 170, 230, 230), fill=_dark(main, 1.25) if max(main) < 200 else (255, 255, 255))
        d.line([(256, 115), (266, 60)], fill=(110, 70, 35), width=14)
        _poly(d, [(266, 80), (360, 40), (330, 100)], second, 5)
    elif kind == "melon":
        _ellipse(d, (30, 90, 482, 470), main)
        for i in range(7):
            x = 90 + i * 55
            d.arc((x - 60, 100, x + 60, 460), 270 - 40, 270 + 40, fill=_dark(main, 0.7), width=12)
        d.pieslice((250, 280, 500, 530), 180, 270, fill=second, outline=(60, 130, 50), width=10)
        for x, y in ((330, 370), (390, 340), (420, 390)):
            d.ellipse((x - 7, y - 10, x + 7, y + 10), fill=(30, 30, 30))
    elif kind == "long":
        if variant == "pod":
            _poly(d, [(20, 260), (120, 200), (470, 240), (490, 260), (470, 280), (120, 320)], main)
            for y in (235, 260, 285):
                d.line([(120, y), (460, 260 + (y - 260) * 0.3)], fill=_dark(main, 0.75), width=5)
        else:
            d.rounded_rectangle((40, 190, 472, 330), 70, fill=main, outline=_dark(main), width=8)
        if variant == "smooth":
            for y in (225, 260, 295):
                d.line([(90, y), (430, y)], fill=_dark(main, 0.85), width=6)
        elif variant != "pod":
            for x in range(110, 420, 60):
                for y in (225, 260, 295):
                    d.ellipse((x - 9 + (y % 2) * 20, y - 9, x + 9 + (y % 2) * 20, y + 9), fill=_dark(main, 0.8))
        d.line([(40, 260), (10, 220)], fill=second, width=16)
        _poly(d, [(10, 220), (60, 170), (40, 230)], second, 4)
    elif kind == "bulb":
        _poly(d, [(256, 40), (330, 170), (420, 300), (400, 420), (256, 480), (112, 420), (92, 300), (182, 170)], main)
        if variant == "smooth":
            for x in (180, 256, 332):
                d.line([(x, 120), (x + (x - 256) * 0.3, 460)], fill=_dark(main, 0.8), width=8)
        else:
            for y in (200, 290, 380):
                d.arc((150, y - 60, 362, y + 60), 20, 160, fill=_dark(main, 0.75), width=10)
        _poly(d, [(256, 40), (300, 0), (280, 60)], second, 5)
        _poly(d, [(256, 40), (200, 5), (236, 60)], second, 5)
    elif kind == "root":
        if variant.startswith("cone"):
            top = 230 if variant == "cone-small" else 150
            _poly(d, [(150, top), (362, top), (262, 505), (250, 505)], main)
            if variant == "cone-small":
                _ellipse(d, (120, 150, 392, 400), main)
                d.chord((120, 150, 392, 400), 180, 360, fill=(170, 80, 160))
            for y in range(top + 60, 480, 50):
                d.line([(200 + (y - top) * 0.15, y), (230 + (y - top) * 0.1, y)], fill=_dark(main, 0.7), width=5)
        elif variant == "small":
            _ellipse(d, (150, 220, 362, 420), main)
            _poly(d, [(230, 410), (282, 410), (258, 505), (254, 505)], (250, 250, 250))
        else:
            _ellipse(d, (110, 150, 402, 420), main)
            _poly(d, [(200, 390), (312, 390), (262, 505), (250, 505)], main)
        for a in (-0.6, -0.2, 0.2, 0.6):
            x, y = 256 + 180 * math.sin(a), 150 - 140 * math.cos(a)
            d.line([(256, 160), (x, y)], fill=_dark(second, 0.9), width=12)
            _ellipse(d, (x - 40, y - 55, x + 40, y + 25), second, 5)
    elif kind == "stalks":
        for i, x in enumerate((170, 230, 290, 350)):
            d.rounded_rectangle((x - 26, 140 + 10 * i, x + 26, 500), 20, fill=main, outline=_dark(main), width=6)
            for y in (90 + 10 * i, 120 + 10 * i):
                _ellipse(d, (x - 50, y - 40, x + 30, y + 30), second, 5)
    elif kind == "boy":
        _ellipse(d, (170, 40, 342, 212), second)
        d.chord((165, 30, 347, 170), 180, 360, fill=(110, 70, 35))
        for x in (220, 292):
            d.ellipse((x - 10, 110, x + 10, 130), fill=(30, 30, 30))
        d.arc((220, 130, 292, 185), 20, 160, fill=(150, 50, 50), width=6)
        d.rounded_rectangle((150, 210, 362, 390), 40, fill=main, outline=_dark(main), width=8)
        d.line([(160, 240), (90, 340)], fill=main, width=40)
        d.line([(352, 240), (422, 340)], fill=main, width=40)
        for x in (90, 422):
            d.ellipse((x - 24, 320, x + 24, 368), fill=second)
        for x in (200, 312):
            d.rectangle((x - 30, 380, x + 30, 480), fill=(60, 60, 90), outline=(30, 30, 50), width=6)
            _ellipse(d, (x - 45, 465, x + 45, 505), (60, 40, 30), 4)
    elif kind == "bubble":
        _ellipse(d, (20, 60, 492, 380), main, 12)
        _poly(d, [(120, 330), (80, 480), (220, 360)], main, 12)
        d.line([(128, 340), (210, 352)], fill=main, width=30)
        # The text as large as fits inside the bubble, one or two lines.
        from fonts import font
        size = 150
        while size > 40:
            f = font(size)
            box = d.multiline_textbbox((256, 220), text, font=f, anchor="mm", align="center", spacing=4)
            if box[2] - box[0] <= 370 and box[3] - box[1] <= 230:
                break
            size -= 6
        d.multiline_text((256, 220), text, font=f, fill=second, anchor="mm", align="center", spacing=4)
    elif kind == "pinwheel":
        d.line([(256, 256), (256, 510)], fill=(120, 90, 60), width=16)
        for k, c in enumerate(((230, 60, 60), (250, 200, 40), (60, 160, 230), (80, 190, 80))):
            a = k * math.pi / 2
            tip = (256 + 190 * math.cos(a), 180 + 190 * math.sin(a))
            side = (256 + 190 * math.cos(a + math.pi / 2) * 0.5, 180 + 190 * math.sin(a + math.pi / 2) * 0.5)
            _poly(d, [(256, 180), tip, side], c, 5)
        d.ellipse((240, 164, 272, 196), fill=(250, 250, 250), outline=(90, 90, 90), width=4)
    else:
        _stop(f"no silhouette kind '{kind}'")
    return image.crop(image.getchannel("A").getbbox())
