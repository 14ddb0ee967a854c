#!/usr/bin/env python3
"""Writes the scene of the first-edition animals book and its page tour.

    content/scenes/Leafwise.json          the book's scene
    content/scenarios/Leafwise-tour.scenario
                                          finds and loses every page in turn

Scene layout:

    Camera              the main camera, at the origin looking along +z
    Interaction         the pinch scaling of the model last pressed
    Switchboards        Activation and DeActivation, every slot filled,
                        like-named slots of both with the same object
    Magic               the one sparkle effect of the book (hidden)
    Decor/Pinwheel      a decoration that spins by itself
    Pages/<page>        one smoothed page anchor per page; found calls the
                        page's handler on Activation, lost the same on
                        DeActivation
    Pages/<page>/<Model>            the animal's model (hidden): drawn, with a
                        hit box, scalable by pinching, turned by dragging and
                        put back by its reset button
    Pages/kidscover/KidsCover       the cover content (hidden)
    Pages/Instructions/Instruction  the instructions content (hidden)
    Canvas/Cards/<Model>UI          information cards (hidden)
    Canvas/ResetButtons/Reset<Model> reset buttons (hidden); a click resets
                        the model of the same name
    Canvas/SoundControls/<Sound>    sound controls, shared ones once (hidden)

Run from anywhere: python3 tools/make_leafwise.py [--content DIR]
"""

import argparse
import json
import pathlib

from book_parts import home_objects, home_tour_lines, with_cues

MODELS = """
AfricanElephant Bat Beagle Camel CaneCorso CapeBuffalo Cat CelticWolfhound Chick ComodoDragon
DomesticPig DomesticSheep GoliathSpider GreenLizard HellenicHound Horse Leopard LonghornCattle MudPig
Penguin Pug Rhinoceros ScottlandCattle Tiger TucanoBird Zebra Lioness Lion Whale Giraffe BoxTurtle
SeaTurtle IndianElephant BrownBear Butterfly Chicken Crab Crocodile DeerMale Deer FireSalamander Frog
Goat Ibex Octopus PerchFish Pike Rat Salmon Scorpion Snail SwanGoose Viper WhiteShark WildBoar
WildRabbit Wolf YellowFattailScorpion SnappingTurtle
""".split()

SOUNDS = """
ElephantSound BatSound BearSound CamelSound CatSound CrocodileSound DogSound LeopardSound LionSound
PenguinSound PigSound RhinocerosSound TigerSound WhaleSound WolfSound ZebraSound CattleSound CowSound
GoatSound SheepSound RatSound ChickSound ChickenSound HorseSound GiraffeSound DeerSound LionessSound
BeagleSound ButterflySound CelticWolfhoundSound CrabSound FrogSound CaneCorsoSound IbexSound SharkSound
SwanGooseSound TucanoBirdSound BoxTurtleSound ViperSound WildBoarSound WildRabbitSound
""".split()

WITHOUT_RESET = {"Butterfly", "Viper"}

BOARDS = ("Activation", "DeActivation")


def handler_of(model):
    """The page handler of an animal: its model name starting in lower case,
    except the first animal, whose handler is all lower case."""
    if model == "AfricanElephant":
        return "africanelephant"
    return model[0].lower() + model[1:]


def pages():
    """(page, content object) for every page, in handler order."""
    yield "Instructions", "Instruction"
    yield "kidscover", "KidsCover"
    for model in MODELS:
        yield handler_of(model), model


def resets():
    return ["Reset" + m for m in MODELS if m not in WITHOUT_RESET]


def slot_paths():
    """Every switchboard slot with the path of its object, in declaration order."""
    paths = {"Magic": "Magic",
             "Instruction": "Pages/Instructions/Instruction",
             "KidsCover": "Pages/kidscover/KidsCover"}
    for m in MODELS:
        paths[m] = f"Pages/{handler_of(m)}/{m}"
    for m in MODELS:
        paths[m + "UI"] = f"Canvas/Cards/{m}UI"
    for r in resets():
        paths[r] = f"Canvas/ResetButtons/{r}"
    for s in SOUNDS:
        paths[s] = f"Canvas/SoundControls/{s}"
    assert len(paths) == 219, len(paths)
    return paths


def hidden(name, **extra):
    return {"name": name, "active": False, **extra}


def group(name, children):
    return {"name": name, "children": children}


# Models stand on their page, a tenth of the page's size; the hit box covers
# the model's unit cube, standing on the page.
MODEL_SCALE = [0.1, 0.1, 0.1]
MODEL_HIT_BOX = {"center": [0, 0.5, 0], "size": [1, 1, 1]}


def model(name):
    return hidden(name, scale=MODEL_SCALE, components=[
        {"class": "MeshView", "fields": {"mesh": name}},
        {"class": "HitBox", "fields": MODEL_HIT_BOX},
        {"class": "onClickForScaling"},
        {"class": "rotateController"},
        {"class": "ResetCSharp"},
    ])


def anchor(page, content):
    def bind(board):
        return [{"object": "Switchboards", "class": board, "handler": page}]

    child = model(content) if content in MODELS else hidden(content)
    return {
        "name": page,
        "components": [{"class": "SmoothedPageAnchor", "fields": {
            "page": page,
            "onFound": bind("Activation"),
            "onLost": bind("DeActivation"),
        }}],
        "children": [child],
    }


def reset_button(reset):
    m = reset[len("Reset"):]
    on_click = [{"object": f"Pages/{handler_of(m)}/{m}", "class": "ResetCSharp", "handler": "OnReset"}]
    return hidden(reset, components=[{"class": "Button", "fields": {"clicked": on_click}}])


def scene():
    fields = slot_paths()
    return {"objects": [
        {"name": "Camera", "components": [{"class": "ViewCamera", "fields": {
            "verticalFieldOfView": 60, "screenWidth": 1080, "screenHeight": 1920}}]},
        {"name": "Interaction", "components": [{"class": "CSharpscaling"}]},
        {"name": "Switchboards",
         "components": [{"class": board, "fields": fields} for board in BOARDS]},
        hidden("Magic"),
        group("Decor", [{"name": "Pinwheel", "position": [0, 0.3, 1.5], "scale": [0.05, 0.05, 0.05],
                         "components": [{"class": "MeshView", "fields": {"mesh": "Pinwheel"}},
                                        {"class": "Rotation", "fields": {"speed": 2}}]}]),
        group("Pages", [anchor(page, content) for page, content in pages()]),
        group("Canvas", [
            group("Cards", [hidden(m + "UI") for m in MODELS]),
            group("ResetButtons", [reset_button(r) for r in resets()]),
            group("SoundControls", [hidden(s) for s in SOUNDS]),
        ]),
        home_objects(),
    ]}


def tour():
    lines = ["# Finds and loses every page of the first-edition animals book in turn.",
             "# Written by tools/make_leafwise.py; edit the script, not this file.",
             ""]
    for page, content in pages():
        path = f"Pages/{page}/{content}"
        # The instructions page leaves the sparkle effect alone, so it stays
        # off from the page before.
        magic = "false" if page == "Instructions" else "true"
        lines += [f"found {page}", "frames 1",
                  f"expect active {path} true", f"expect active Magic {magic}",
                  f"lost {page}", "frames 1",
                  f"expect active {path} false", "expect active Magic false",
                  ""]
    lines.append("expect failures 0")
    lines += home_tour_lines()
    return "\n".join(lines) + "\n"


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--content", type=pathlib.Path, default=here.parent / "content",
                        help="content folder to write into")
    args = parser.parse_args()

    scene_file = args.content / "scenes" / "Leafwise.json"
    tour_file = args.content / "scenarios" / "Leafwise-tour.scenario"
    scene_file.parent.mkdir(parents=True, exist_ok=True)
    tour_file.parent.mkdir(parents=True, exist_ok=True)
    scene_file.write_text(json.dumps(with_cues(scene()), indent=2) + "\n")
    tour_file.write_text(tour())
    print(f"wrote {scene_file} and {tour_file}")


if __name__ == "__main__":
    main()
