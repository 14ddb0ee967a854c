"""glTF 2.0 models made from a picture's outline: the picture's shape, cut
from a grid over its opaque part, made thick; front and back show the
picture, the sides its darkened mean colour. A model stands on its origin,
1 high, centred across, facing +z (the page's up is +y).

Each model is three files: NAME.gltf, NAME.bin (its triangles) and NAME.png
(its picture, the transparent ground filled with the edge colours so that
no dark fringe shows)."""

import json
import struct

import numpy as np
from PIL import Image, ImageDraw

GRID = 56           # cells along the longer side
TEXTURE = 160       # pixels along the texture's longer side
DEPTH = 0.07        # a cut-out's thickness, in heights
GLYPH_DEPTH = 0.18  # a letter's thickness


def _mask(rgba, cols, rows):
    a = np.asarray(rgba.getchannel("A").resize((cols, rows), Image.Resampling.BOX), dtype=np.float32)
    return a > 110


def _bleed(rgba):
    """The picture's colours with each transparent pixel given the mean of
    its filled neighbours, ring after ring outwards from the opaque part."""
    base = np.asarray(rgba.convert("RGBA"), dtype=np.float32)
    rgb = base[..., :3].copy()
    have = base[..., 3] > 8
    if not have.any():
        return Image.fromarray(np.full(rgb.shape, 200, np.uint8), "RGB")
    for _ in range(max(rgb.shape[:2])):
        if have.all():
            break
        acc = np.zeros_like(rgb)
        cnt = np.zeros(have.shape, np.float32)
        for dy, dx in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            shifted = np.roll(np.roll(rgb * have[..., None], dy, 0), dx, 1)
            acc += shifted
            cnt += np.roll(np.roll(have, dy, 0), dx, 1)
        fill = ~have & (cnt > 0)
        rgb[fill] = acc[fill] / cnt[fill][..., None]
        have = have | fill
    return Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8), "RGB")


class Mesh:
    def __init__(self):
        self.pos, self.nrm, self.uv, self.idx = [], [], [], []

    def quad(self, corners, normal, uvs=None):
        p0, p1, p2 = (np.array(c, dtype=np.float64) for c in corners[:3])
        if np.dot(np.cross(p1 - p0, p2 - p0), normal) < 0:
            corners = corners[::-1]
            uvs = uvs[::-1] if uvs else None
        base = len(self.pos)
        for k, c in enumerate(corners):
            self.pos.append(c)
            self.nrm.append(normal)
            self.uv.append(uvs[k] if uvs else (0.0, 0.0))
        self.idx += [base, base + 1, base + 2, base, base + 2, base + 3]


def _grid_mesh(mask, width, depth):
    """(faces, sides): the front and back runs of each row of `mask`, and the
    walls between a filled cell and an empty one, for a shape `width` wide
    and 1 high standing on y = 0."""
    rows, cols = mask.shape
    cell = 1.0 / rows
    left = -width / 2
    faces, sides = Mesh(), Mesh()
    zf, zb = depth / 2, -depth / 2
    x = lambda c: left + c * cell  # noqa: E731
    y = lambda r: 1.0 - r * cell  # noqa: E731
    for r in range(rows):
        c = 0
        while c < cols:
            if not mask[r, c]:
                c += 1
                continue
            c1 = c
            while c1 < cols and mask[r, c1]:
                c1 += 1
            u0, u1, v0, v1 = c / cols, c1 / cols, r / rows, (r + 1) / rows
            for z, n in ((zf, (0, 0, 1)), (zb, (0, 0, -1))):
                faces.quad([(x(c), y(r + 1), z), (x(c1), y(r + 1), z), (x(c1), y(r), z), (x(c), y(r), z)], n,
                           [(u0, v1), (u1, v1), (u1, v0), (u0, v0)])
            c = c1
    filled = lambda r, c: 0 <= r < rows and 0 <= c < cols and mask[r, c]  # noqa: E731
    for r in range(rows):
        for c in range(cols):
            if not mask[r, c]:
                continue
            if not filled(r, c - 1):
                sides.quad([(x(c), y(r + 1), zb), (x(c), y(r + 1), zf), (x(c), y(r), zf), (x(c), y(r), zb)], (-1, 0, 0))
            if not filled(r, c + 1):
                sides.quad([(x(c + 1), y(r + 1), zb), (x(c + 1), y(r + 1), zf), (x(c + 1), y(r), zf),
                            (x(c + 1), y(r), zb)], (1, 0, 0))
            if not filled(r - 1, c):
                sides.quad([(x(c), y(r), zb), (x(c + 1), y(r), zb), (x(c + 1), y(r), zf), (x(c), y(r), zf)], (0, 1, 0))
            if not filled(r + 1, c):
                sides.quad([(x(c), y(r + 1), zb), (x(c + 1), y(r + 1), zb), (x(c + 1), y(r + 1), zf),
                            (x(c), y(r + 1), zf)], (0, -1, 0))
    return faces, sides


def _write(out, name, parts, texture):
    """Writes NAME.gltf and NAME.bin: one mesh of `parts` [(Mesh, material)],
    materials [(colour, textured)]; NAME.png is `texture` when given."""
    blob = bytearray()
    views, accessors, primitives = [], [], []

    def add(data, fmt, kind, count, target, minmax=False):
        while len(blob) % 4:
            blob.append(0)
        start = len(blob)
        blob.extend(struct.pack(f"<{len(data)}{fmt}", *data))
        views.append({"buffer": 0, "byteOffset": start, "byteLength": len(blob) - start, "target": target})
        acc = {"bufferView": len(views) - 1, "componentType": 5126 if fmt == "f" else 5125, "count": count,
               "type": kind}
        if minmax:
            arr = np.array(data, dtype=np.float32).reshape(count, 3)
            acc["min"] = [round(float(v), 6) for v in arr.min(0)]
            acc["max"] = [round(float(v), 6) for v in arr.max(0)]
        accessors.append(acc)
        return len(accessors) - 1

    materials = []
    for mesh, (colour, textured) in parts:
        if not mesh.idx:
            continue
        n = len(mesh.pos)
        attributes = {"POSITION": add([v for p in mesh.pos for v in p], "f", "VEC3", n, 34962, True),
                      "NORMAL": add([float(v) for p in mesh.nrm for v in p], "f", "VEC3", n, 34962)}
        if textured:
            attributes["TEXCOORD_0"] = add([v for p in mesh.uv for v in p], "f", "VEC2", n, 34962)
        indices = add(mesh.idx, "I", "SCALAR", len(mesh.idx), 34963)
        material = {"pbrMetallicRoughness": {"baseColorFactor": [*colour, 1.0], "metallicFactor": 0.0}}
        if textured:
            material["pbrMetallicRoughness"]["baseColorTexture"] = {"index": 0}
        materials.append(material)
        primitives.append({"attributes": attributes, "indices": indices, "material": len(materials) - 1})
    doc = {
        "asset": {"version": "2.0", "generator": "arbook tools/content_art/make_book_art.py"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": name, "mesh": 0}],
        "meshes": [{"name": name, "primitives": primitives}], "materials": materials,
        "buffers": [{"uri": f"{name}.bin", "byteLength": len(blob)}],
        "bufferViews": views, "accessors": accessors,
    }
    if texture is not None:
        texture.save(out / f"{name}.png", optimize=True)
        doc["images"] = [{"uri": f"{name}.png"}]
        doc["samplers"] = [{"magFilter": 9729, "minFilter": 9987, "wrapS": 33071, "wrapT": 33071}]
        doc["textures"] = [{"source": 0, "sampler": 0}]
    (out / f"{name}.bin").write_bytes(bytes(blob))
    (out / f"{name}.gltf").write_text(json.dumps(doc, indent=1) + "\n")


def write_cutout(out, name, rgba):
    w, h = rgba.size
    rows = GRID if h >= w else max(8, round(GRID * h / w))
    cols = max(4, round(rows * w / h))
    mask = _mask(rgba, cols, rows)
    faces, sides = _grid_mesh(mask, cols / rows, DEPTH)
    scale = TEXTURE / max(w, h)
    texture = _bleed(rgba.resize((max(1, round(w * scale)), max(1, round(h * scale))), Image.Resampling.LANCZOS))
    opaque = np.asarray(rgba.convert("RGBA"))
    mean = opaque[..., :3][opaque[..., 3] > 128].mean(axis=0) / 255 if (opaque[..., 3] > 128).any() else [0.6] * 3
    side = [round(float(v) * 0.6, 3) for v in mean]
    _write(out, name, [(faces, ([1.0, 1.0, 1.0], True)), (sides, (side, False))], texture)


# Each letter's colour, around the colour wheel.
def _letter_colour(letter):
    import colorsys
    k = (ord(letter) - ord("A")) / 26
    return [round(v, 3) for v in colorsys.hsv_to_rgb(k, 0.75, 0.95)]


def write_glyph(out, letter, font):
    image = Image.new("L", (320, 320), 0)
    ImageDraw.Draw(image).text((160, 160), letter, font=font, fill=255, anchor="mm")
    box = image.getbbox()
    glyph = image.crop(box)
    rgba = Image.merge("RGBA", [glyph, glyph, glyph, glyph])
    w, h = rgba.size
    rows = GRID
    cols = max(4, round(rows * w / h))
    mask = _mask(rgba, cols, rows)
    faces, sides = _grid_mesh(mask, cols / rows, GLYPH_DEPTH)
    colour = _letter_colour(letter)
    _write(out, f"Letter{letter}", [(faces, (colour, False)), (sides, ([round(v * 0.6, 3) for v in colour], False))],
           None)
