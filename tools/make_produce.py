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
                        TransformExtend: every page shown starts its motion.
                        Its pose is in the units of a page (1 is the page's
                        width, y up from the page, +z towards its top). Then
                        StandOnFoundPage (Pages, Pose = Boy, Figure = Boy/Figure)
    Boy/Figure          what is drawn of the character: StandOnFoundPage lays
                        Boy's pose onto the page found last, so the character
                        stands on that page wherever it is held
    Pages/<Model>       one page anchor per item, page name "<Model>"; found
                        calls the item's show handler on BOARD, lost its hide
                        handler
    Pages/<Model>/<Model>      the item's model (hidden), on one side of the page
    Pages/<Model>/<Model>Talk  the item's talk object (hidden): a speech bubble
                               with a line of its own (model Talk<Model>), by
                               the character's head on the other side

The pages (each item's model slot and handlers) come from the class registry
(`arbook classes --json FruitsAD VeggiesAD`); this script places the objects.

Run from anywhere: python3 tools/make_produce.py [--content DIR] [--arbook PATH]
"""

import math

from book_parts import (PAGE_SIZE, model_look, sparkle_fields, call, folder, generator_options, hidden, home_objects, page_anchor, read_boards,
                        tour_text, write_scene_and_tour)


class Book:
    def __init__(self, scene, board, side, boy, motion, checks, pair):
        self.scene = scene      # catalogue name, also the file stem
        self.board = board      # switchboard class
        self.items = []         # (model slot, handler stem), in page order: see read_items
        self.side = side        # -1: the character stands left of the item, 1: right
        self.boy = boy          # the character's authored pose, in page units
        self.motion = motion    # the TransformExtend's tuning, in page units
        self.checks = checks    # (frames to run, [expectations]) after the first page is found
        self.pair = pair        # two items shown at once in the tour


# Where things stand on a produce page, in the page's units (1 is its width;
# x to the right, +z towards the top of the page, away from the reader): the
# item on one side of the middle, the character on the other, both about as
# high and a little towards the top, clear of the name band at the bottom;
# the speech bubble by the character's head, towards the middle.
ITEM_X = 0.17
ITEM_HEIGHT = 0.44
BOY_HEIGHT = 0.42
BOY_Z = -0.02
TALK_HEIGHT = 0.22


def talk_place(side):
    """Where a page's speech bubble stands: above the character's head as
    it stands at the end of its walk (x 0.28 from the middle), leaning back
    with it, towards the middle of the page."""
    return (side * 0.12, 0.22, BOY_Z + 0.42)


# The fruits book's character walks in from the page's edge, grows to full
# size and keeps swaying between straight ahead and 20 degrees to the side.
#
# At 60 frames per second, with the first page found in frame 1: the sway
# reaches 20 degrees in frame 30 and rests until frame 60, comes back to 0 by
# frame 90 and rests until frame 120. The walk (0.15 at 0.15 per second) ends
# in frame 60, the growth (0.4 at 0.8 per second) by frame 31.
FRUITS_BOOK = Book(
    scene="Fruits", board="FruitsAD", side=-1,
    boy={"position": [-0.43, 0, BOY_Z], "scale": [0.6, 0.6, 0.6]},
    motion={
        "positionTarget": [-0.28, 0, BOY_Z], "rotationTarget": [0, 20, 0], "scaleTarget": [1, 1, 1],
        "positionSpeed": 0.15, "rotationSpeed": 40, "scaleSpeed": [0.8, 0.8, 0.8],
        "loopRotation": True, "loopRotationInterval": 0.5,
    },
    checks=[(44, ["# Frame 45: the sway rests at 20 degrees.",
                  "expect rotation Boy 0 20 0 0.01"]),
            (60, ["# Frame 105: back at 0 and resting; the walk and the growth are done.",
                  "expect rotation Boy 0 0 0 0.01",
                  "expect scale Boy 1 1 1",
                  f"expect position Boy -0.28 0 {BOY_Z}"])],
    pair=("Cherry", "Kiwi"))

# The vegetables book's character turns to face the reader, grows, and keeps
# hopping: up by 0.05 and down again, resting a quarter second at each end.
#
# At 60 frames per second, with the first page found in frame 1: the hop
# (0.05 at 0.1 per second) reaches the top in frame 30 and rests until frame
# 45, is back down in frame 75 and rests until frame 90. The turn (30 degrees
# at 60 per second) ends in frame 30, the growth by frame 31.
VEGGIES_BOOK = Book(
    scene="Veggies", board="VeggiesAD", side=1,
    boy={"position": [0.28, 0, BOY_Z], "rotation": [0, 330, 0], "scale": [0.6, 0.6, 0.6]},
    motion={
        "positionTarget": [0.28, 0.05, BOY_Z], "rotationTarget": [0, 0, 0], "scaleTarget": [1, 1, 1],
        "positionSpeed": 0.1, "rotationSpeed": 60, "scaleSpeed": [0.8, 0.8, 0.8],
        "loopPosition": True, "loopPositionInterval": 0.25,
    },
    checks=[(39, ["# Frame 40: resting at the top of the hop; turned and grown.",
                  f"expect position Boy 0.28 0.05 {BOY_Z}",
                  "expect rotation Boy 0 0 0 0.01",
                  "expect scale Boy 1 1 1"]),
            (40, ["# Frame 80: back down, resting before the next hop.",
                  f"expect position Boy 0.28 0 {BOY_Z}"])],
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
                       [hidden(model, position=[-book.side * ITEM_X, 0, 0], **model_look(model, ITEM_HEIGHT)),
                        hidden(model + "Talk", **model_look(talk_model(model), TALK_HEIGHT, at=talk_place(book.side),
                                                            caption=False))],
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
    # Boy carries the motion; what is drawn of it, Boy/Figure, is laid onto
    # the page found last by the page folder's StandOnFoundPage, facing the
    # reader as the items do.
    look = model_look("Boy", BOY_HEIGHT, caption=False)
    figure = {"name": "Figure", **look}
    # Placed after the motion on the same object, it starts with it and
    # ticks after it, so the figure is laid onto the page with the pose of
    # this very frame.
    stand = {"class": "StandOnFoundPage", "fields": {"Pages": "Pages", "Pose": "Boy", "Figure": "Boy/Figure"}}
    boy = hidden("Boy", **book.boy, components=[{"class": "TransformExtend", "fields": book.motion}, stand],
                 children=[figure])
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


FIGURE = "Boy/Figure"


def on_page(at, turn_y, pose):
    """Where a point `pose` given in page units lands on a page of the
    bundled size at world position `at`, turned `turn_y` degrees about its
    up axis."""
    c, s = math.cos(math.radians(turn_y)), math.sin(math.radians(turn_y))
    x, y, z = (PAGE_SIZE * v for v in pose)
    return (at[0] + c * x + s * z, at[1] + y, at[2] - s * x + c * z)


def numbers(values):
    return " ".join(f"{v:.6g}" for v in values)


def expect_figure(at, turn_y, pose, turned):
    """The lines that check the drawn character stands on the page posed at
    `at` and turned `turn_y`, as `pose` (Boy's position) and `turned` (Boy's
    turn about y) place it there."""
    return [f"expect position {FIGURE} {numbers(on_page(at, turn_y, pose))} 0.0001",
            f"expect rotation {FIGURE} 0 {turn_y + turned:g} 0 0.01",
            f"expect scale {FIGURE} {PAGE_SIZE} {PAGE_SIZE} {PAGE_SIZE}"]


# Where the tour holds its pages: the first page in front of the camera,
# turned a quarter about its up axis; the two pages found together side by
# side.
FIRST_AT, FIRST_TURN = (0.0, -0.05, 0.5), 90
PAIR_AT = ((-0.15, 0.0, 0.6), (0.15, 0.0, 0.6))


def tour(book):
    first = book.items[0][0]
    final = book.motion["positionTarget"] if "loopPosition" not in book.motion else book.boy["position"]
    lines = [f"# The {book.scene} book: the character's motion on the first page, then",
             "# every page found and lost in turn.",
             "# Written by tools/make_produce.py; edit the script, not this file.",
             "",
             f"pose {first} {numbers(FIRST_AT)} 0 {FIRST_TURN} 0",
             f"found {first}", "frames 1"]
    lines += expect_page(first, True)
    for frames, expectations in book.checks:
        lines += [f"frames {frames}"] + expectations
    lines += ["# What is drawn of the character stands on the page, its pose laid",
              "# onto the page's."] + expect_figure(FIRST_AT, FIRST_TURN, final, 0)
    # Hiding the page leaves the character where its motion took it.
    lines += [f"lost {first}", "frames 1"] + expect_page(first, False)
    lines += ["# The character stays where the motion took it.", book.checks[-1][1][-1], ""]

    for model, _ in book.items:
        lines += [f"found {model}", "frames 1"] + expect_page(model, True)
        lines += [f"lost {model}", "frames 1"] + expect_page(model, False) + [""]

    one, other = book.pair
    lines += ["# Two pages at once: losing one switches the shared character and",
              "# sparkle effect off, and the other page's own objects stay shown.",
              "# The character stood on the page found last, and stays there.",
              f"pose {one} {numbers(PAIR_AT[0])}", f"pose {other} {numbers(PAIR_AT[1])}",
              f"found {one}", f"found {other}", "frames 1", f"lost {one}", "frames 1",
              "expect active Boy false", "expect active Magic false"]
    lines += [f"expect active {path} true" for path in page_objects(other)]
    lines += [f"expect active {path} false" for path in page_objects(one)]
    # (within a hop of the vegetables book's character: 0.05 of the page)
    lines += [f"expect position {FIGURE} {numbers(on_page(PAIR_AT[1], 0, final))} 0.011"]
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
