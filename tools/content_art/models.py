"""glTF 2.0 models made from a picture's outline: the picture's shape, its
outline traced smoothly through a grid over the picture, made thick; front and back show the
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


def _alpha(rgba, cols, rows):
    """The picture's alpha averaged over a grid of `cols` x `rows` cells."""
    return np.asarray(rgba.getchannel("A").resize((cols, rows), Image.Resampling.BOX), dtype=np.float32)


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


    def fan(self, corners, normal, uvs):
        """A convex polygon of `corners` (one plane), facing `normal`;
        corners already made at the same place (with the same normal) are
        shared."""
        seen = self.__dict__.setdefault("_seen", {})
        refs = []
        for c, t in zip(corners, uvs):
            key = (round(c[0], 6), round(c[1], 6), round(c[2], 6), normal)
            if key not in seen:
                seen[key] = len(self.pos)
                self.pos.append(c)
                self.nrm.append(normal)
                self.uv.append(t)
            refs.append(seen[key])
        for k in range(1, len(refs) - 1):
            self.idx += [refs[0], refs[k], refs[k + 1]]

    def wall(self, a, b, normal, zf, zb):
        """The wall from outline point `a` to `b` between z = `zb` and `zf`,
        facing `normal` (x, y); walls meeting at a point share its corners,
        their normals averaged there, so the sides shade smoothly."""
        seen = self.__dict__.setdefault("_seen", {})
        refs = []
        for (x, y), z in ((a, zb), (b, zb), (b, zf), (a, zf)):
            key = (round(x, 6), round(y, 6), z)
            if key not in seen:
                seen[key] = len(self.pos)
                self.pos.append((x, y, z))
                self.nrm.append([0.0, 0.0, 0.0])
                self.uv.append((0.0, 0.0))
            n = self.nrm[seen[key]]
            n[0] += normal[0]
            n[1] += normal[1]
            refs.append(seen[key])
        p0, p1, p2 = (np.array(self.pos[r]) for r in refs[:3])
        if np.dot(np.cross(p1 - p0, p2 - p0), (*normal, 0)) < 0:
            refs = refs[::-1]
        self.idx += [refs[0], refs[1], refs[2], refs[0], refs[2], refs[3]]

    def finish_walls(self):
        """Makes the averaged wall normals unit length."""
        for n in self.nrm:
            length = (n[0] * n[0] + n[1] * n[1]) ** 0.5 or 1.0
            n[0], n[1] = n[0] / length, n[1] / length


THRESHOLD = 110  # a cell's mean alpha (0 to 255) from which it counts as the picture's


def _outline_mesh(alpha, depth):
    """(faces, sides) of the picture whose alpha, averaged over a grid of
    cells, is `alpha` (rows x cols, 0 to 255): the outline runs through the
    grid between the cells' centres where the alpha crosses THRESHOLD
    (marching squares), so it follows the picture's edge smoothly instead of
    the cells' stair steps. Front and back are that shape, the sides walls
    along its outline; the result stands on y = 0, 1 high, centred across,
    and its texture coordinates map the picture's grid to the texture."""
    rows, cols = alpha.shape
    values = np.zeros((rows + 2, cols + 2), np.float32)  # a ring of empty cells around the picture
    values[1:-1, 1:-1] = alpha
    inside = values > THRESHOLD
    # Where the value at grid point (i, j), a cell's centre, lies: (x, y) in
    # cells from the picture's top left.
    point = lambda i, j: (j - 0.5, i - 0.5)  # noqa: E731

    def crossing(p, q):
        (i0, j0), (i1, j1) = p, q
        v0, v1 = values[i0, j0], values[i1, j1]
        t = (THRESHOLD - v0) / (v1 - v0)
        (x0, y0), (x1, y1) = point(i0, j0), point(i1, j1)
        return (x0 + t * (x1 - x0), y0 + t * (y1 - y0))

    polygons, walls = [], []  # polygons in grid units; walls (a, b, a point inside)
    for i in range(rows + 1):
        j = 0
        while j <= cols:
            corners = ((i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j))
            flags = [inside[c] for c in corners]
            if all(flags):
                # A run of full squares makes one quad.
                j1 = j
                while j1 + 1 <= cols and inside[i, j1 + 2] and inside[i + 1, j1 + 2]:
                    j1 += 1
                polygons.append([point(i, j), point(i, j1 + 1), point(i + 1, j1 + 1), point(i + 1, j)])
                j = j1 + 1
                continue
            j += 1
            if not any(flags):
                continue
            shape = []
            for k in range(4):
                a, b = corners[k], corners[(k + 1) % 4]
                if flags[k]:
                    shape.append((point(*a), False))
                if flags[k] != flags[(k + 1) % 4]:
                    shape.append((crossing(a, b), True))
            pts = [p for p, _ in shape]
            centre = (sum(x for x, _ in pts) / len(pts), sum(y for _, y in pts) / len(pts))
            for k in range(len(shape)):
                (a, cut_a), (b, cut_b) = shape[k], shape[(k + 1) % len(shape)]
                if cut_a and cut_b:
                    walls.append((a, b, centre))
            polygons.append(pts)
    # Grid units to the model's: 1 high from the lowest point to the highest.
    ys = [y for poly in polygons for _, y in poly]
    top, bottom = min(ys), max(ys)
    xs = [x for poly in polygons for x, _ in poly]
    middle, unit = (min(xs) + max(xs)) / 2, 1.0 / max(bottom - top, 1e-6)
    model = lambda p: ((p[0] - middle) * unit, (bottom - p[1]) * unit)  # noqa: E731
    uv = lambda p: (p[0] / cols, p[1] / rows)  # noqa: E731
    faces, sides = Mesh(), Mesh()
    zf, zb = depth / 2, -depth / 2
    for poly in polygons:
        flat = [model(p) for p in poly]
        area = sum(flat[k][0] * flat[(k + 1) % len(flat)][1] - flat[(k + 1) % len(flat)][0] * flat[k][1]
                   for k in range(len(flat)))
        if abs(area) < 1e-9:
            continue
        if area < 0:  # counter-clockwise seen from the front
            poly, flat = poly[::-1], flat[::-1]
        uvs = [uv(p) for p in poly]
        faces.fan([(x, y, zf) for x, y in flat], (0, 0, 1), uvs)
        faces.fan([(x, y, zb) for x, y in flat[::-1]], (0, 0, -1), uvs[::-1])
    for a, b, centre in walls:
        (ax, ay), (bx, by), (cx, cy) = model(a), model(b), model(centre)
        nx, ny = by - ay, ax - bx
        length = (nx * nx + ny * ny) ** 0.5
        if length < 1e-9:
            continue
        nx, ny = nx / length, ny / length
        if nx * ((ax + bx) / 2 - cx) + ny * ((ay + by) / 2 - cy) < 0:
            nx, ny = -nx, -ny
        sides.wall((ax, ay), (bx, by), (nx, ny), zf, zb)
    sides.finish_walls()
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
    faces, sides = _outline_mesh(_alpha(rgba, cols, rows), DEPTH)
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
    faces, sides = _outline_mesh(_alpha(rgba, cols, rows), GLYPH_DEPTH)
    colour = _letter_colour(letter)
    _write(out, f"Letter{letter}", [(faces, (colour, False)), (sides, ([round(v * 0.6, 3) for v in colour], False))],
           None)
