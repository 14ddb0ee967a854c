"""How a picture-book page is laid out.

A page is drawn at three times its size and made smaller at the end, so its
edges are clean. From the back to the front:

  the paper       the book's paper colour, with large soft patches of a
                  slightly other shade, like a printed paper's grain;
  the ground      crayon strokes all over it, each of its own colour (strong
                  ones and greys, light to dark), width, length and bends;
  the picture     the page's subject large, on a white halo with a dark edge,
                  like a sticker;
  the name band   the display name in large bold letters, each a little
                  turned, on a band of the book's colour strewn with dots;
  the frame       the book's colour round the page, dots of three colours
                  along it at uneven gaps, and a medallion at each corner,
                  each corner with a motif of its own.

Everything is placed by a random generator seeded from the page's name, so
the same packages give the same pages. What the tracker needs of a page is
corners that stay sharp when the page is a small, soft and dim part of a
camera's picture, and that look like no corner of another page of the book:
the strokes cross each other at random, 4 to 12 pixels wide on the 300x400
page, light over dark, so every place of the ground is a corner of its own
at the scales a camera sees; drawn motifs of one kind (stars, hearts) would
be alike on every page, and a stamp used on two pages would be on both.
"""

import math

from PIL import Image, ImageDraw, ImageFilter

from fonts import font

PAGE_W, PAGE_H = 300, 400
S = 3  # drawn at this many times the page's size


def dark(c, k=0.45):
    return tuple(int(v * k) for v in c[:3])


def light(c, k=0.55):
    return tuple(int(v + (255 - v) * k) for v in c[:3])


def vivid(rng):
    """A strong colour: one channel high, one low, the third anywhere."""
    hi, lo, mid = rng.randint(200, 255), rng.randint(0, 70), rng.randint(0, 255)
    order = rng.sample(range(3), 3)
    c = [0, 0, 0]
    c[order[0]], c[order[1]], c[order[2]] = hi, lo, mid
    return tuple(c)


# ---------------------------------------------------------------- motifs

def _star(d, cx, cy, r, points, turn, fill, outline, width, inner=0.45):
    pts = []
    for k in range(2 * points):
        rr = r if k % 2 == 0 else r * inner
        a = turn + k * math.pi / points
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    d.polygon(pts, fill=fill, outline=outline, width=width)


def _flower(d, cx, cy, r, petals, turn, fill, centre, outline, width):
    pr = r * 0.42
    for k in range(petals):
        a = turn + 2 * math.pi * k / petals
        px, py = cx + (r - pr) * math.cos(a), cy + (r - pr) * math.sin(a)
        d.ellipse((px - pr, py - pr, px + pr, py + pr), fill=fill, outline=outline, width=width)
    cr = r * 0.36
    d.ellipse((cx - cr, cy - cr, cx + cr, cy + cr), fill=centre, outline=outline, width=width)


def _heart(d, cx, cy, r, fill, outline, width):
    pts = []
    for k in range(48):
        t = 2 * math.pi * k / 48
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((cx + x * r / 17, cy + y * r / 17))
    d.polygon(pts, fill=fill, outline=outline, width=width)


# ---------------------------------------------------------------- the page's parts

def paper(rng, colour):
    image = Image.new("RGB", (PAGE_W * S, PAGE_H * S), colour)
    patches = Image.new("L", (PAGE_W // 4, PAGE_H // 4), 0)
    d = ImageDraw.Draw(patches)
    for _ in range(14):
        x, y, r = rng.uniform(0, PAGE_W / 4), rng.uniform(0, PAGE_H / 4), rng.uniform(6, 18)
        d.ellipse((x - r, y - r, x + r, y + r), fill=rng.randint(40, 90))
    patches = patches.filter(ImageFilter.GaussianBlur(5)).resize(image.size, Image.Resampling.BILINEAR)
    image.paste(dark(colour, 0.88), (0, 0), patches)
    return image


def palette(frame, accent):
    """The ground's colours: the book's frame colour and its accent, each from
    dark to light, so that strokes that cross differ in brightness."""
    out = []
    for c in (frame, accent):
        out += [dark(c, 0.3), dark(c, 0.6), c, light(c, 0.35), light(c, 0.7)]
    return out + [(250, 250, 245), (40, 38, 44)]


def ground(rng, paper_colour, colours, strokes=400):
    """The paper, with crayon strokes all over it: each of a colour of
    `colours`, its own width, length and bends, crossing each other, so that
    no two places of any page look alike."""
    image = paper(rng, paper_colour)
    d = ImageDraw.Draw(image)
    for _ in range(strokes):
        x, y = rng.uniform(-20, PAGE_W + 20), rng.uniform(-20, PAGE_H + 20)
        a = rng.uniform(0, 2 * math.pi)
        points = [(x * S, y * S)]
        for _bend in range(rng.randint(2, 4)):
            a += rng.uniform(-1.2, 1.2)
            step = rng.uniform(8, 30)
            x, y = x + step * math.cos(a), y + step * math.sin(a)
            points.append((x * S, y * S))
        d.line(points, fill=colours[rng.randrange(len(colours))], width=int(rng.uniform(4, 12) * S), joint="curve")
    return image


def paste_picture(page, pic, box, halo=5):
    """`pic` made to fit `box` (x0, y0, x1, y1 in page pixels), centred, on a
    white halo with a dark edge."""
    x0, y0, x1, y1 = (v * S for v in box)
    scale = min((x1 - x0) / pic.width, (y1 - y0) / pic.height)
    w, h = max(1, int(pic.width * scale)), max(1, int(pic.height * scale))
    pic = pic.resize((w, h), Image.Resampling.LANCZOS if scale < 1 else Image.Resampling.BICUBIC)
    pad = (halo + 3) * S
    at = (int(x0 + (x1 - x0 - w) / 2), int(y0 + (y1 - y0 - h) / 2))
    alpha = Image.new("L", (w + 2 * pad, h + 2 * pad), 0)
    alpha.paste(pic.getchannel("A").point(lambda a: 255 if a > 40 else 0), (pad, pad))
    ring = alpha.filter(ImageFilter.MaxFilter(2 * halo * S + 1))
    edge = ring.filter(ImageFilter.MaxFilter(2 * int(1.5 * S) + 1))
    corner = (at[0] - pad, at[1] - pad)
    page.paste((40, 40, 40), corner, edge)
    page.paste((255, 255, 255), corner, ring)
    page.paste(pic, at, pic.getchannel("A"))


def fitted_font(text, width, size, make=font):
    f = make(size * S)
    while size > 12 and f.getlength(text) > width * S:
        size -= 2
        f = make(size * S)
    return f


def band(page, rng, box, colour, radius):
    """A rounded band of `colour` strewn with dots of a lighter and a darker shade."""
    x0, y0, x1, y1 = (v * S for v in box)
    tile = Image.new("RGB", (x1 - x0, y1 - y0), colour)
    d = ImageDraw.Draw(tile)
    for _ in range(int((x1 - x0) * (y1 - y0) / (S * S * 160))):
        r = rng.uniform(3, 7) * S
        x, y = rng.uniform(0, x1 - x0), rng.uniform(0, y1 - y0)
        d.ellipse((x - r, y - r, x + r, y + r), fill=light(colour, rng.uniform(0.3, 0.7)) if rng.random() < 0.6
                  else dark(colour, 0.5), outline=dark(colour, 0.3), width=S)
    mask = Image.new("L", tile.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, tile.width - 1, tile.height - 1), radius * S, fill=255)
    page.paste(tile, (x0, y0), mask)
    ImageDraw.Draw(page).rounded_rectangle((x0, y0, x1, y1), radius * S, outline=(255, 255, 255), width=3 * S)


def letters(page, rng, text, box, colour, size=40):
    """`text` in bold letters across `box`, each letter a little up or down and
    turned its own way, so that the same word on two pages is not the same
    shape to the tracker."""
    x0, y0, x1, y1 = box
    f = fitted_font(text, x1 - x0 - 24, size)
    total = f.getlength(text)
    x = x0 * S + (x1 * S - x0 * S - total) / 2
    mid = (y0 + y1) / 2 * S
    edge = dark(colour, 0.35)
    for ch in text:
        w = f.getlength(ch)
        if ch != " ":
            tile = Image.new("RGBA", (int(w) + 30 * S, 90 * S), (0, 0, 0, 0))
            ImageDraw.Draw(tile).text((tile.width / 2, tile.height / 2), ch, font=f, fill=(255, 255, 255),
                                      anchor="mm", stroke_width=3 * S, stroke_fill=edge)
            tile = tile.rotate(rng.uniform(-16, 16), resample=Image.Resampling.BICUBIC)
            lift = rng.uniform(-6, 6) * S
            page.paste(tile, (int(x + w / 2 - tile.width / 2), int(mid - tile.height / 2 + lift)), tile)
        x += w


def banner(page, text, colour, rng, y0=322, y1=386):
    y0 += rng.randint(-8, 2)
    left, right = rng.randint(12, 28), rng.randint(12, 28)
    box = (left, y0, PAGE_W - right, y1 + rng.randint(-2, 4))
    band(page, rng, box, colour, rng.randint(10, 24))
    letters(page, rng, text, box, colour)


def frame(page, rng, colour):
    """The book's colour round the page, dots along it at uneven gaps, and a
    medallion at each corner with a motif of its own."""
    d = ImageDraw.Draw(page)
    w, h, b = PAGE_W * S, PAGE_H * S, 12 * S
    d.rectangle((0, 0, w - 1, h - 1), outline=colour, width=b)
    d.rectangle((b + 3 * S, b + 3 * S, w - b - 3 * S, h - b - 3 * S), outline=(255, 255, 255), width=2 * S)
    shades = ((255, 255, 255), light(colour, 0.6), dark(colour, 0.5))
    for side in range(4):
        length = (w if side % 2 == 0 else h)
        t = rng.uniform(20, 40) * S
        while t < length - 20 * S:
            r = rng.uniform(2.5, 5.0) * S
            along, across = t, b / 2
            x, y = ((along, across), (w - across, along), (w - along, h - across), (across, h - along))[side]
            d.ellipse((x - r, y - r, x + r, y + r), fill=shades[rng.randrange(3)])
            t += rng.uniform(10, 26) * S
    kinds = rng.sample(range(4), 4)
    for (cx, cy), kind in zip(((20, 20), (PAGE_W - 20, 20), (PAGE_W - 20, PAGE_H - 20), (20, PAGE_H - 20)), kinds):
        cx, cy, r = cx * S, cy * S, 17 * S
        back = vivid(rng)
        d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=back, outline=(255, 255, 255), width=3 * S)
        inner, turn = r * 0.7, rng.uniform(0, 2 * math.pi)
        if kind == 0:
            _star(d, cx, cy, inner, rng.randint(5, 7), turn, (255, 255, 255), dark(back, 0.3), S)
        elif kind == 1:
            _flower(d, cx, cy, inner, rng.randint(5, 7), turn, (255, 255, 255), vivid(rng), dark(back, 0.3), S)
        elif kind == 2:
            _heart(d, cx, cy, inner, (255, 255, 255), dark(back, 0.3), S)
        else:
            _star(d, cx, cy, inner, 4, turn, (255, 255, 255), dark(back, 0.3), S, 0.3)
            d.ellipse((cx - inner * 0.25, cy - inner * 0.25, cx + inner * 0.25, cy + inner * 0.25), fill=back)


def finish(image):
    """The page at its own size, in 256 colours of its own: a third of the
    bytes of full colour, and no difference to see or to the tracker."""
    small = image.resize((PAGE_W, PAGE_H), Image.Resampling.LANCZOS)
    return small.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
