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

from book_parts import (FIRST_EDITION_ANIMALS, animal_book_pages, animal_handler, animal_page_slots,
                        button_component, call, content_folder, folder, hidden, home_objects, page_anchor,
                        tour_text, write_scene_and_tour)

MODELS = FIRST_EDITION_ANIMALS

SOUNDS = """
ElephantSound BatSound BearSound CamelSound CatSound CrocodileSound DogSound LeopardSound LionSound
PenguinSound PigSound RhinocerosSound TigerSound WhaleSound WolfSound ZebraSound CattleSound CowSound
GoatSound SheepSound RatSound ChickSound ChickenSound HorseSound GiraffeSound DeerSound LionessSound
BeagleSound ButterflySound CelticWolfhoundSound CrabSound FrogSound CaneCorsoSound IbexSound SharkSound
SwanGooseSound TucanoBirdSound BoxTurtleSound ViperSound WildBoarSound WildRabbitSound
""".split()

WITHOUT_RESET = {"Butterfly", "Viper"}

HOLDER = "Switchboards"
BOARDS = ("Activation", "DeActivation")


def resets():
    return ["Reset" + m for m in MODELS if m not in WITHOUT_RESET]


def slot_paths():
    """Every switchboard slot with the path of its object, in declaration order."""
    paths = animal_page_slots(MODELS)
    for r in resets():
        paths[r] = f"Canvas/ResetButtons/{r}"
    for s in SOUNDS:
        paths[s] = f"Canvas/SoundControls/{s}"
    assert len(paths) == 219, len(paths)
    return paths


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
    child = model(content) if content in MODELS else hidden(content)
    return page_anchor(page, [call(HOLDER, BOARDS[0], page)], [call(HOLDER, BOARDS[1], page)], [child],
                       cls="SmoothedPageAnchor")


def reset_button(reset):
    m = reset[len("Reset"):]
    on_click = call(f"Pages/{animal_handler(m)}/{m}", "ResetCSharp", "OnReset")
    return hidden(reset, components=[button_component(on_click)])


def scene():
    fields = slot_paths()
    return {"objects": [
        {"name": "Camera", "components": [{"class": "ViewCamera", "fields": {
            "verticalFieldOfView": 60, "screenWidth": 1080, "screenHeight": 1920}}]},
        {"name": "Interaction", "components": [{"class": "CSharpscaling"}]},
        {"name": HOLDER,
         "components": [{"class": board, "fields": fields} for board in BOARDS]},
        hidden("Magic"),
        folder("Decor", [{"name": "Pinwheel", "position": [0, 0.3, 1.5], "scale": [0.05, 0.05, 0.05],
                          "components": [{"class": "MeshView", "fields": {"mesh": "Pinwheel"}},
                                         {"class": "Rotation", "fields": {"speed": 2}}]}]),
        folder("Pages", [anchor(page, content) for page, content in animal_book_pages(MODELS)]),
        folder("Canvas", [
            folder("Cards", [hidden(m + "UI") for m in MODELS]),
            folder("ResetButtons", [reset_button(r) for r in resets()]),
            folder("SoundControls", [hidden(s) for s in SOUNDS]),
        ]),
        home_objects(),
    ]}


def tour():
    lines = ["# Finds and loses every page of the first-edition animals book in turn.",
             "# Written by tools/make_leafwise.py; edit the script, not this file.",
             ""]
    for page, content in animal_book_pages(MODELS):
        path = f"Pages/{page}/{content}"
        # The instructions page leaves the sparkle effect alone, so it stays
        # off from the page before.
        magic = "false" if page == "Instructions" else "true"
        lines += [f"found {page}", "frames 1",
                  f"expect active {path} true", f"expect active Magic {magic}",
                  f"lost {page}", "frames 1",
                  f"expect active {path} false", "expect active Magic false",
                  ""]
    return tour_text(lines)


def main():
    write_scene_and_tour(content_folder(__doc__), "Leafwise", scene(), tour())


if __name__ == "__main__":
    main()
