#!/usr/bin/env python3
"""Writes the scenes of the fruits and the vegetables books and their tours.

    content/scenes/Fruits.json                  the fruits book's scene
    content/scenes/Veggies.json                 the vegetables book's scene
    content/scenarios/Fruits-tour.scenario      checks the book's motion, then
    content/scenarios/Veggies-tour.scenario     finds and loses every page

Scene layout (the same for both books; BOARD is FruitsAD or VeggiesAD):

    Boards              BOARD, every slot filled; `te` is the TransformExtend on Boy
    Magic               the book's one sparkle effect (hidden)
    Boy                 the book's character (hidden), carrying the book's
                        TransformExtend: every page shown starts its motion
    Pages/<Model>       one page anchor per item, page name "<Model>"; found
                        calls the item's show handler on BOARD, lost its hide
                        handler
    Pages/<Model>/<Model>      the item's model (hidden)
    Pages/<Model>/<Model>Talk  the item's talk object (hidden): a speech bubble
                               with a line of its own (model Talk<Model>)

The pages (each item's model slot and handlers) come from the class registry
(`arbook classes --json FruitsAD VeggiesAD`); this script places the objects.

Run from anywhere: python3 tools/make_produce.py [--content DIR] [--arbook PATH]
"""

from book_parts import (PAGE_SIZE, model_look, sparkle_fields, call, folder, generator_options, hidden, home_objects, page_anchor, read_boards,
                        tour_text, write_scene_and_tour)


class Book:
    def __init__(self, scene, board, boy, motion, checks, pair):
        self.scene = scene      # catalogue name, also the file stem
        self.board = board      # switchboard class
        self.items = []         # (model slot, handler stem), in page order: see read_items
        self.boy = boy          # the character's authored pose
        self.motion = motion    # the TransformExtend's tuning
        self.checks = checks    # (frames to run, [expectations]) after the first page is found
        self.pair = pair        # two items shown at once in the tour


# The fruits book's character walks in, grows to full size and keeps swaying
# its head between straight ahead and 20 degrees to the side.
#
# At 60 frames per second, with the first page found in frame 1: the sway
# reaches 20 degrees in frame 30 and rests until frame 60, comes back to 0 by
# frame 90 and rests until frame 120. The walk (0.15 at 0.15 per second) ends
# in frame 60, the growth (0.4 at 0.8 per second) by frame 31.
FRUITS_BOOK = Book(
    scene="Fruits", board="FruitsAD",
    boy={"position": [-0.3, 0, 0.2], "scale": [0.6, 0.6, 0.6]},
    motion={
        "positionTarget": [-0.15, 0, 0.2], "rotationTarget": [0, 20, 0], "scaleTarget": [1, 1, 1],
        "positionSpeed": 0.15, "rotationSpeed": 40, "scaleSpeed": [0.8, 0.8, 0.8],
        "loopRotation": True, "loopRotationInterval": 0.5,
    },
    checks=[(44, ["# Frame 45: the sway rests at 20 degrees.",
                  "expect rotation Boy 0 20 0 0.01"]),
            (60, ["# Frame 105: back at 0 and resting; the walk and the growth are done.",
                  "expect rotation Boy 0 0 0 0.01",
                  "expect position Boy -0.15 0 0.2",
                  "expect scale Boy 1 1 1"])],
    pair=("Cherry", "Kiwi"))

# The vegetables book's character turns to face the reader, grows, and keeps
# hopping: up by 0.05 and down again, resting a quarter second at each end.
#
# At 60 frames per second, with the first page found in frame 1: the hop
# (0.05 at 0.1 per second) reaches the top in frame 30 and rests until frame
# 45, is back down in frame 75 and rests until frame 90. The turn (30 degrees
# at 60 per second) ends in frame 30, the growth by frame 31.
VEGGIES_BOOK = Book(
    scene="Veggies", board="VeggiesAD",
    boy={"position": [0.3, 0, 0.2], "rotation": [0, 330, 0], "scale": [0.6, 0.6, 0.6]},
    motion={
        "positionTarget": [0.3, 0.05, 0.2], "rotationTarget": [0, 0, 0], "scaleTarget": [1, 1, 1],
        "positionSpeed": 0.1, "rotationSpeed": 60, "scaleSpeed": [0.8, 0.8, 0.8],
        "loopPosition": True, "loopPositionInterval": 0.25,
    },
    checks=[(39, ["# Frame 40: resting at the top of the hop; turned and grown.",
                  "expect position Boy 0.3 0.05 0.2",
                  "expect rotation Boy 0 0 0 0.01",
                  "expect scale Boy 1 1 1"]),
            (40, ["# Frame 80: back down, resting before the next hop.",
                  "expect position Boy 0.3 0 0.2"])],
    pair=("Garlic", "Onion"))

BOOKS = (FRUITS_BOOK, VEGGIES_BOOK)
HOLDER = "Boards"  # the object that carries the board


def read_items(board):
    """(model slot, handler stem) for every page of a produce board, in page
    order: the handlers come in pairs, the stem followed by A (show, which
    shows the model first) and D (hide)."""
    names = list(board.handlers)
    items = []
    for show, hide in zip(names[::2], names[1::2]):
        assert show.endswith("A") and hide == show[:-1] + "D", (board.name, show, hide)
        items.append((board.shown(show)[0], show[:-1]))
    return items


def anchor(book, model, stem):
    return page_anchor(model, [call(HOLDER, book.board, stem + "A")], [call(HOLDER, book.board, stem + "D")],
                       [hidden(model, **model_look(model)),
                        hidden(model + "Talk", **model_look(talk_model(model), 0.25, at=(0.28, 0.15, 0.3), caption=False))],
                       size=PAGE_SIZE)


def talk_model(model):
    """The speech bubble of item `model`'s page: its own line about the item
    (tools/content_art/sources.py, TALK), written into the bubble's picture."""
    return "Talk" + model


def slot_paths(book):
    """The board's slots with their objects, in declaration order."""
    fields = {}
    for model, _ in book.items:
        fields[model] = f"Pages/{model}/{model}"
    for model, _ in book.items:
        fields[model + "Talk"] = f"Pages/{model}/{model}Talk"
    fields.update({"Magic": "Magic", "Boy": "Boy", "te": "Boy"})
    return fields


def scene(book):
    # The character stands in front of the camera, facing it.
    look = model_look("Boy", 0.12, caption=False, rotation=(0, 180, 0))
    boy = hidden("Boy", **book.boy, components=[{"class": "TransformExtend", "fields": book.motion}] +
                 look["components"], children=look["children"])
    return {"objects": [
        {"name": HOLDER, "components": [{"class": book.board, "fields": slot_paths(book)}]},
        hidden("Magic", **sparkle_fields()),
        boy,
        folder("Pages", [anchor(book, model, stem) for model, stem in book.items]),
        home_objects(),
    ]}


def page_objects(model):
    return f"Pages/{model}/{model}", f"Pages/{model}/{model}Talk"


def expect_page(model, shown):
    value = "true" if shown else "false"
    model_path, talk_path = page_objects(model)
    return [f"expect active {model_path} {value}", "expect active Boy " + value,
            f"expect active {talk_path} {value}", "expect active Magic " + value]


def tour(book):
    first = book.items[0][0]
    lines = [f"# The {book.scene} book: the character's motion on the first page, then",
             "# every page found and lost in turn.",
             "# Written by tools/make_produce.py; edit the script, not this file.",
             "",
             f"found {first}", "frames 1"]
    lines += expect_page(first, True)
    for frames, expectations in book.checks:
        lines += [f"frames {frames}"] + expectations
    # Hiding the page leaves the character where its motion took it.
    lines += [f"lost {first}", "frames 1"] + expect_page(first, False)
    lines += ["# The character stays where the motion took it.", book.checks[-1][1][-1], ""]

    for model, _ in book.items:
        lines += [f"found {model}", "frames 1"] + expect_page(model, True)
        lines += [f"lost {model}", "frames 1"] + expect_page(model, False) + [""]

    one, other = book.pair
    lines += ["# Two pages at once: losing one switches the shared character and",
              "# sparkle effect off, and the other page's own objects stay shown.",
              f"found {one}", f"found {other}", "frames 1", f"lost {one}", "frames 1",
              "expect active Boy false", "expect active Magic false"]
    lines += [f"expect active {path} true" for path in page_objects(other)]
    lines += [f"expect active {path} false" for path in page_objects(one)]
    lines += [f"lost {other}", "frames 1", ""]
    return tour_text(lines)


def main():
    options = generator_options(__doc__)
    boards = read_boards(options.arbook, [book.board for book in BOOKS])
    for book in BOOKS:
        book.items = read_items(boards[book.board])
        write_scene_and_tour(options.content, book.scene, scene(book), tour(book))


if __name__ == "__main__":
    main()
