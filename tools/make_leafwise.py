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
    Pages/kidscover/KidsCover       the cover content (hidden): three of the
                        book's animals and a card saying what to do
    Pages/Instructions/Instruction  the instructions content (hidden): a camera,
                        a penguin and a card saying how
    Canvas/Cards/<Model>UI          information cards (hidden)
    Canvas/ResetButtons/Reset<Model> reset buttons (hidden); a click resets
                        the model of the same name
    Canvas/SoundControls/<Sound>    sound controls, shared ones once (hidden):
                        a button playing the animal's clip

The pages, the slots and what each page shows come from the class registry
(`arbook classes --json Activation`); this script only places the objects.

Run from anywhere: python3 tools/make_leafwise.py [--content DIR] [--arbook PATH]
"""

from book_parts import (BOTTOM_LEFT, book_wide_look, BOTTOM_RIGHT, PAGE_SIZE, MODEL_HEIGHT, model_look, model_view, sparkle_fields, animal_book_pages, animal_models, animal_page_slots,
                        button_component, button_text, call, display_name, folder, generator_options, hidden, home_objects, info_card, label,
                        page_anchor, read_boards, tour_text, write_scene_and_tour)

HOLDER = "Switchboards"
BOARDS = ("Activation", "DeActivation")


# Models stand on their page, half as high as the page is wide (the models
# are 1 high); the hit box covers the model's unit cube, standing on the page.
MODEL_SCALE = [MODEL_HEIGHT] * 3
MODEL_HIT_BOX = {"center": [0, 0.5, 0], "size": [1, 1, 1]}


def model(name):
    look = model_look(name, 1)
    return hidden(name, scale=MODEL_SCALE, children=look["children"], components=look["components"] + [
        {"class": "HitBox", "fields": MODEL_HIT_BOX},
        {"class": "onClickForScaling"},
        {"class": "rotateController"},
        {"class": "ResetCSharp"},
    ])


def anchor(board, page, content):
    child = model(content) if content in animal_models(board) else hidden(content, **book_wide_look(content))
    return page_anchor(page, [call(HOLDER, BOARDS[0], page)], [call(HOLDER, BOARDS[1], page)], [child],
                       cls="SmoothedPageAnchor", size=PAGE_SIZE)


def reset_button(fields, reset):
    """Reset button `reset`: a click puts back the model of the same name."""
    on_click = call(fields[reset[len("Reset"):]], "ResetCSharp", "OnReset")
    return hidden(reset, components=[button_component(on_click, layout=BOTTOM_RIGHT), label(button_text("Reset"))])


def sound_control(sound):
    """Sound control `sound` ("ElephantSound"): a button that plays the
    animal's clip, animals/Elephant.ogg (tools/content_art/make_book_sounds.py
    writes them)."""
    play = call(f"Canvas/SoundControls/{sound}", "AudioEmitter", "play")
    return hidden(sound, components=[
        {"class": "AudioEmitter", "fields": {"clip": f"animals/{sound[:-len('Sound')]}.ogg"}},
        button_component(play, layout=BOTTOM_LEFT), label(button_text("Sound"))])


def scene(board):
    """The scene, with the slots and pages the show board `board` lists."""
    fields = animal_page_slots(board)
    # The canvas objects, by folder, in slot order.
    canvas = {}
    for slot, path in fields.items():
        if path.startswith("Canvas/"):
            canvas.setdefault(path.split("/")[1], []).append(slot)
    return {"objects": [
        {"name": "Camera", "components": [{"class": "ViewCamera", "fields": {
            "verticalFieldOfView": 60, "screenWidth": 1080, "screenHeight": 1920}}]},
        {"name": "Interaction", "components": [{"class": "CSharpscaling"}]},
        {"name": HOLDER,
         "components": [{"class": cls, "fields": fields} for cls in BOARDS]},
        hidden("Magic", **sparkle_fields()),
        folder("Decor", [{"name": "Pinwheel", "position": [0, 0.3, 1.5], "scale": [0.05, 0.05, 0.05],
                          "components": [model_view("Pinwheel"),
                                         {"class": "Rotation", "fields": {"speed": 2}}]}]),
        folder("Pages", [anchor(board, page, content) for page, content in animal_book_pages(board)]),
        folder("Canvas", [
            folder("Cards", [info_card(card, card[:-len("UI")]) for card in canvas["Cards"]]),
            folder("ResetButtons", [reset_button(fields, reset) for reset in canvas["ResetButtons"]]),
            folder("SoundControls", [sound_control(sound) for sound in canvas["SoundControls"]]),
        ]),
        home_objects(),
    ]}


def tour(board):
    lines = ["# Finds and loses every page of the first-edition animals book in turn.",
             "# Written by tools/make_leafwise.py; edit the script, not this file.",
             ""]
    for page, content in animal_book_pages(board):
        path = f"Pages/{page}/{content}"
        # A page that leaves the sparkle effect alone (the instructions) finds
        # it off from the page before.
        magic = "true" if "Magic" in board.shown(page) else "false"
        lines += [f"found {page}", "frames 1",
                  f"expect active {path} true", f"expect active Magic {magic}",
                  f"lost {page}", "frames 1",
                  f"expect active {path} false", "expect active Magic false",
                  ""]
    return tour_text(lines)


def main():
    options = generator_options(__doc__)
    board = read_boards(options.arbook, [BOARDS[0]])[BOARDS[0]]
    write_scene_and_tour(options.content, "Leafwise", scene(board), tour(board))


if __name__ == "__main__":
    main()
