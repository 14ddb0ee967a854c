#!/usr/bin/env python3
"""Writes the models gallery, scene "General" (content/scenes/General.json), from the books' scenes.

Every model of every book (an object whose MeshView has a caption), once
each by its mesh (the first its subtree names), in the books' order: a copy of it and its parts (their
MeshViews and poses only), upright and of one height, one at a time on a
turntable that swings it to and fro from facing the camera, with previous,
next and home buttons and "N of M" between them. The scene also keeps the
camera the mouse moves and the demo cube the space key sets in motion
(docs/interaction.md). Rerun it after a book's models change."""
import copy
import json

from book_parts import (POP_UP, BOTTOM_LEFT, BOTTOM_MIDDLE, BOTTOM_RIGHT, button, call, generator_options, home_objects,
                        label, place, tour_text, write_tour, _walk, _write)

BOOKS = ["Leafwise", "Age3to6", "AlphabetLeafwise", "Fruits", "Veggies"]
GALLERY = "Gallery"
TURNTABLE = f"{GALLERY}/Turntable"
# The turntable swings each model to and fro rather than spinning it, so a
# flat cut-out never turns edge-on: this many degrees either side of facing
# the camera, there and back in this many seconds.
SWING = 40
SWING_SECONDS = 6


def model_view(obj):
    for c in obj.get("components", []):
        if c["class"] == "MeshView" and c.get("fields", {}).get("label"):
            return c
    return None


def model_key(obj):
    """What tells models apart: the first mesh named in the model's subtree
    (its own MeshView's, else its parts'), else its name."""
    for o in _walk([obj]):
        for c in o.get("components", []):
            if c["class"] == "MeshView" and c.get("fields", {}).get("mesh"):
                return c["fields"]["mesh"]
    return obj["name"]


def drawn_copy(obj):
    """`obj` with only what draws it: its pose, its MeshView and its parts."""
    out = {"name": obj["name"]}
    for key in ("position", "rotation", "scale"):
        if key in obj:
            out[key] = copy.deepcopy(obj[key])
    views = [copy.deepcopy(c) for c in obj.get("components", []) if c["class"] == "MeshView"]
    if views:
        out["components"] = views
    parts = [drawn_copy(c) for c in obj.get("children", []) if any(
        d["class"] == "MeshView" for child in _walk([c]) for d in child.get("components", []))]
    if parts:
        out["children"] = parts
    return out


def upright(model):
    """Stands the parts of `model` upright (the books lean them back from
    the page, which the gallery's camera would see foreshortened, a flat
    cut-out lying down nearly edge-on) and scales them so that the largest
    is as high as a model's own height (1)."""
    parts = model.get("children", [])
    largest = max((max(p.get("scale", [1, 1, 1])) for p in parts), default=1)
    grow = 1 / largest if largest > 0 else 1
    for p in parts:
        if p.get("rotation") == list(POP_UP):
            p["rotation"] = [0, 0, 0]
        for key in ("position", "scale"):
            if key in p:
                p[key] = [round(v * grow, 6) for v in p[key]]


def gallery_models(content):
    models, seen = [], set()
    for book in BOOKS:
        doc = json.loads((content / "scenes" / f"{book}.json").read_text())
        for obj in _walk(doc["objects"]):
            view = model_view(obj)
            key = view and model_key(obj)
            if not view or key in seen:
                continue
            seen.add(key)
            model = drawn_copy(obj)
            # Each stands upright on the turntable, facing the camera, as
            # tall as the others.
            for k in ("position", "rotation", "scale"):
                model.pop(k, None)
            upright(model)
            model["name"] = f"{len(models) + 1:03d}-{obj['name']}"
            models.append(model)
    return models


def scene(models):
    return {"objects": [
        {"name": "Settings", "components": [{"class": "PotraitSide"}]},
        {"name": "Title", "components": [label("All the models", **place("top", (0, -200), (900, 110)))]},
        {"name": "Camera", "position": [0, 1, -6], "rotation": [10, 0, 0], "components": [
            {"class": "ViewCamera", "fields": {"verticalFieldOfView": 60, "screenWidth": 1280, "screenHeight": 720}},
            {"class": "MoveCamera", "fields": {"turnSpeed": 4, "panSpeed": 4, "zoomSpeed": 4}}]},
        {"name": GALLERY, "components": [
            {"class": "ModelGallery", "fields": {"Models": TURNTABLE, "Count": f"{GALLERY}/Count",
                                                 "swing": SWING, "swingSeconds": SWING_SECONDS}}],
         "children": [
             {"name": "Turntable", "position": [0, -1.1, 0], "scale": [2, 2, 2], "children": models},
             button("Previous", call(GALLERY, "ModelGallery", "Previous"), layout=BOTTOM_LEFT, text="Previous"),
             {"name": "Count", "components": [label("", **BOTTOM_MIDDLE)]},
             button("Next", call(GALLERY, "ModelGallery", "Next"), layout=BOTTOM_RIGHT, text="Next"),
         ]},
        # The pose motion demo: the space key starts the cube's loops
        # (interaction-motion.scenario); it draws nothing.
        {"name": "Cube", "components": [
            {"class": "HitBox", "fields": {"size": [1, 1, 1]}},
            {"class": "TransformExtend", "fields": {
                "positionTarget": [3, 0, 0], "rotationTarget": [0, 90, 0], "scaleTarget": [1.5, 1.5, 1.5],
                "positionSpeed": 1.5, "rotationSpeed": 45, "scaleSpeed": [0.5, 0.5, 0.5],
                "loopPosition": True, "loopPositionInterval": 1, "loopRotation": True,
                "loopRotationInterval": 0.5, "loopScale": True, "loopScaleInterval": 1}}]},
        {"name": "Demo", "components": [{"class": "SpacebarToTriggerDemo", "fields": {"te": "Cube"}}]},
        home_objects(),
    ]}


def tour(models):
    """Forward through every model and round to the first, then back past it
    to the last."""
    n = len(models)

    def at(i, why=""):
        shown = f"{TURNTABLE}/{models[i]['name']}"
        before = f"{TURNTABLE}/{models[i - 1]['name']}"
        return [f"expect active {shown} true{why}", f"expect active {before} false",
                f'expect text {GALLERY}/Count "{i + 1} of {n}"']

    lines = ["# The models gallery: every model of every book in turn, one at a time.",
             "scene General", "frames 2"] + at(0, "    # the first at the start")
    for i in list(range(1, n)) + [0]:
        lines += [f"click {GALLERY}/Next", "frames 1"] + at(i)
    lines += ["", "# Previous from the first goes round to the last, and back.",
              f"click {GALLERY}/Previous", "frames 1"] + at(n - 1)
    lines += [f"click {GALLERY}/Next", "frames 1"] + at(0)
    return tour_text(lines)


def main():
    args = generator_options(__doc__)
    models = gallery_models(args.content)
    path = _write(args.content / "scenes" / "General.json", json.dumps(scene(models), indent=2) + "\n")
    tour_file = write_tour(args.content, "General", tour(models))
    print(f"wrote {path} ({len(models)} models) and {tour_file}")


if __name__ == "__main__":
    main()
