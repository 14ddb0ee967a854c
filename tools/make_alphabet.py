#!/usr/bin/env python3
"""Writes the scene of the alphabet book and its page tour.

    content/scenes/AlphabetLeafwise.json       the book's scene
    content/scenarios/AlphabetLeafwise-tour.scenario
                                               finds every letter page, works
                                               its buttons and loses it again

Scene layout:

    Boards              ActivationController, UI and AnimalsAudion
    Spark               the one sparkle effect of the book (hidden)
    Pages/<L>           one page anchor per letter, page name "<L>"; found
                        calls the letter's show handler and plays its clip,
                        lost its hide handler, the panel's close handler,
                        for letters with a switched sound object the sound's
                        off handler, and stops the clip
    Pages/<L>/<Item>    the letter's content (hidden), with its buttons:
                        Info opens the letter's panel, Sound plays the
                        letter's clip again (and, where AnimalsAudion has a
                        slot for the item, switches its sound object on)
    Pages/G/Gorilla     carries Gorilla: held at one world position and scale
    Pages/J/Joker       carries Joker; Walk (shown), HipHop, Flair, BK1, BK2
                        are its alternatives; the Moves button opens the
                        joker menu
    Pages/Y/Yoyo        its Light button switches YLight on
    Canvas/Panels/<L>Panel   letter panels (hidden), each with a Close button
    Canvas/JokerMenu    the UI's joker object (hidden): one button per
                        alternative, and Close
    Canvas/YLight       the UI's YLight object (hidden), with an Off button
    Sounds/<Item>Sound  the sound objects (hidden), one per letter, each
                        holding its letter's clip (the letter and its word);
                        the sixteen that AnimalsAudion switches carry a Stop
                        button, shown from the Sound button on

The letters, the boards' slots and handlers and the joker's alternatives
come from the class registry (`arbook classes --json ActivationController UI
AnimalsAudion Joker`); this script adds the items and places the objects.

Run from anywhere: python3 tools/make_alphabet.py [--content DIR] [--arbook PATH]
"""

from book_parts import (PAGE_SIZE, BOTTOM_LEFT, BOTTOM_MIDDLE, BOTTOM_RIGHT, TOP_CARD, label, place, model_look, model_view, POP_UP,
                        sparkle_fields, button, call, display_name, folder, generator_options, hidden, home_objects, page_anchor,
                        read_boards, tour_text, write_scene_and_tour)

# A letter panel's Close button, just under the bottom right corner of the
# panel's card.
CLOSE = place("top", (TOP_CARD["size"][0] / 2 - 100, TOP_CARD["position"][1] - TOP_CARD["size"][1] - 10),
              (200, 90))

BOARDS = ("ActivationController", "UI", "AnimalsAudion", "Joker")

# The item on each letter's page.
ITEMS = {
    "A": "Astronaut", "B": "Bee", "C": "Crab", "D": "Dino", "E": "Elephant", "F": "Frog", "G": "Gorilla",
    "H": "Helicopter", "I": "Igloo", "J": "Joker", "K": "Kite", "L": "Lion", "M": "Moon", "N": "Nest",
    "O": "Owl", "P": "Penguin", "Q": "Queen", "R": "Rhino", "S": "Spaceship", "T": "Turtle", "U": "Umbrella",
    "V": "Violin", "W": "Wolf", "X": "Xylophone", "Y": "Yoyo", "Z": "Zebra",
}

# AnimalsAudion's slots are named after the items, but for the violin's,
# which is spelled Voilin.
SOUND_SLOT = {"Violin": "Voilin"}

# Where Gorilla holds its object (Gorilla::kPosition and kLocalScale), for the
# tour's expectations.
GORILLA_POSITION = (0.076989, -0.143, -0.375)
GORILLA_SCALE = (2.067881, 2.06788, 2.06788)


class Letter:
    def __init__(self, slot, show, hide, panel):
        self.slot, self.item, self.show, self.hide = slot, ITEMS[slot], show, hide
        self.open, self.close = panel
        self.sound = None  # (slot, on, off) when AnimalsAudion switches the item's sound object

    @property
    def content(self):
        return f"Pages/{self.slot}/{self.item}"

    @property
    def panel(self):
        return f"Canvas/Panels/{self.slot}Panel"

    @property
    def sound_object(self):
        return f"Sounds/{self.item}Sound"


def on_off_pairs(board):
    """{slot: (on handler, off handler)} for a board whose handlers come in
    pairs that switch one slot on, then off."""
    names = list(board.handlers)
    pairs = {}
    for on, off in zip(names[::2], names[1::2]):
        slot = board.shown(on)[0]
        assert board.written(off)[0] == slot, (board.name, on, off)
        pairs[slot] = (on, off)
    return pairs


class Book:
    """The alphabet book's boards as the class registry describes them."""

    def __init__(self, boards):
        controller, ui, audion, joker = (boards[name] for name in BOARDS)
        self.panels = on_off_pairs(ui)              # the UI's slots: letters, joker, YLight
        self.sounds = on_off_pairs(audion)          # in AnimalsAudion's slot order
        self.joker = [(joker.shown(h)[0], h) for h in joker.handlers]  # (slot, handler)
        self.letters = [Letter(slot, show, hide, self.panels[slot])
                        for slot, (show, hide) in on_off_pairs(controller).items()]
        by_item = {SOUND_SLOT.get(x.item, x.item): x for x in self.letters}
        for slot, (on, off) in self.sounds.items():
            by_item[slot].sound = (slot, on, off)


def letter_content(book, letter):
    children = [button("Info", call("Boards", "UI", letter.open), layout=BOTTOM_RIGHT)]
    extra = {}
    # Every letter speaks; AnimalsAudion switches the sound objects it has a
    # slot for (their Stop button shows), the others only play.
    switch = [call("Boards", "AnimalsAudion", letter.sound[1])] if letter.sound else []
    children.append(button("Sound", *switch, call(letter.sound_object, "AudioEmitter", "play"), layout=BOTTOM_LEFT))
    if letter.slot == "G":
        extra["components"] = [{"class": "Gorilla"}]
    if letter.slot == "J":
        joker_fields = {slot: f"Pages/J/Joker/{handler}" for slot, handler in book.joker}
        extra["components"] = [{"class": "Joker", "fields": joker_fields}]
        children.append(button("Moves", call("Boards", "UI", book.panels["joker"][0]), layout=BOTTOM_MIDDLE))
        for i, (_, handler) in enumerate(book.joker):
            children.append({"name": handler} if i == 0 else hidden(handler))
    if letter.slot == "Y":
        children.append(button("Light", call("Boards", "UI", book.panels["YLight"][0]), layout=BOTTOM_MIDDLE))
    # The item beside its letter, both standing on the page.
    look = model_look(letter.item, at=(0.15, 0, 0))
    glyph = {"name": "Letter", "position": [-0.27, 0, 0.05], "rotation": POP_UP, "scale": [0.3, 0.3, 0.3],
             "components": [model_view(f"Letter{letter.slot}")]}
    extra["components"] = extra.get("components", []) + look["components"]
    return hidden(letter.item, **extra, children=children + look["children"] + [glyph])


def anchor(book, letter):
    lost = [call("Boards", "ActivationController", letter.hide), call("Boards", "UI", letter.close)]
    if letter.sound:
        lost.append(call("Boards", "AnimalsAudion", letter.sound[2]))
    lost.append(call(letter.sound_object, "AudioEmitter", "stop"))
    if letter.slot == "J":
        lost.append(call("Boards", "UI", book.panels["joker"][1]))
    if letter.slot == "Y":
        lost.append(call("Boards", "UI", book.panels["YLight"][1]))
    found = [call("Boards", "ActivationController", letter.show), call(letter.sound_object, "AudioEmitter", "play")]
    return page_anchor(letter.slot, found, lost,
                       [letter_content(book, letter)], size=PAGE_SIZE)


def boards(book):
    controller = {x.slot: x.content for x in book.letters}
    controller["Spark"] = "Spark"
    ui = {"joker": "Canvas/JokerMenu", "YLight": "Canvas/YLight"}
    ui.update({x.slot: x.panel for x in book.letters})
    sound_objects = {x.sound[0]: x.sound_object for x in book.letters if x.sound}
    # AnimalsAudion's slots in its own order, not the letters'.
    audion = {slot: sound_objects[slot] for slot in book.sounds}
    return {"name": "Boards", "components": [
        {"class": "ActivationController", "fields": controller},
        {"class": "UI", "fields": ui},
        {"class": "AnimalsAudion", "fields": audion},
    ]}


def scene(book):
    joker_menu = [button(handler, call("Pages/J/Joker", "Joker", handler)) for _, handler in book.joker]
    joker_menu.append(button("Close", call("Boards", "UI", book.panels["joker"][1])))
    return {"objects": [
        boards(book),
        hidden("Spark", **sparkle_fields()),
        folder("Pages", [anchor(book, x) for x in book.letters]),
        folder("Canvas", [
            folder("Panels", [
                hidden(f"{x.slot}Panel", components=[label(display_name("pages", x.slot), **TOP_CARD)],
                       children=[button("Close", call("Boards", "UI", x.close), layout=CLOSE)])
                for x in book.letters]),
            hidden("JokerMenu", children=joker_menu),
            hidden("YLight", children=[button("Off", call("Boards", "UI", book.panels["YLight"][1]),
                                              layout=BOTTOM_MIDDLE)]),
        ]),
        folder("Sounds", [
            hidden(f"{x.item}Sound",
                   components=[{"class": "AudioEmitter", "fields": {"clip": f"letters/{x.slot}.ogg"}}],
                   children=[button("Stop", call("Boards", "AnimalsAudion", x.sound[2]),
                                    call(x.sound_object, "AudioEmitter", "stop"), layout=BOTTOM_LEFT)]
                   if x.sound else [])
            for x in book.letters]),
        home_objects(),
    ]}


def vec(v):
    return " ".join(f"{c:g}" for c in v)


def tour(book):
    lines = ["# Finds every page of the alphabet book in turn, opens and closes its",
             "# panel, plays its sound, and loses it again.",
             "# Written by tools/make_alphabet.py; edit the script, not this file.",
             ""]
    for x in book.letters:
        lines += [f"found {x.slot}", "frames 1",
                  f"expect active {x.content} true", "expect active Spark true",
                  f"expect clip {x.sound_object} letters/{x.slot}.ogg", f"expect audio {x.sound_object} playing",
                  f"click {x.content}/Info", "frames 1",
                  f"expect active {x.panel} true",
                  f"click {x.panel}/Close", "frames 1",
                  f"expect active {x.panel} false", f"expect active {x.content} true"]
        lines += [f"click {x.content}/Sound", "frames 1", f"expect audio {x.sound_object} playing"]
        if x.sound:
            lines.append(f"expect active {x.sound_object} true")
        # Leave the panel open: losing the page closes it.
        lines += [f"click {x.content}/Info", f"lost {x.slot}", "frames 1",
                  f"expect active {x.content} false", "expect active Spark false",
                  f"expect active {x.panel} false"]
        if x.sound:
            lines.append(f"expect active {x.sound_object} false")
        lines += [f"expect audio {x.sound_object} stopped", ""]

    lines += ["# The sound button plays while its page is shown; the Stop button ends it.",
              "found B", "frames 1", "click Pages/B/Bee/Sound", "frames 1",
              "click Sounds/BeeSound/Stop", "frames 1",
              "expect active Sounds/BeeSound false",
              "lost B", "frames 1", ""]

    lines += ["# Two letters at once: losing one switches the shared sparkle off and",
              "# leaves the other letter shown.",
              "found K", "found M", "frames 1", "lost K", "frames 1",
              "expect active Pages/M/Moon true", "expect active Spark false",
              "lost M", "frames 1", ""]

    lines += ["# The gorilla stays where it is held, wherever the page is; it turns",
              "# with the page.",
              "found G", "pose G 0.3 0 1 0 90 0", "frames 2",
              f"expect position Pages/G/Gorilla {vec(GORILLA_POSITION)}",
              f"expect scale Pages/G/Gorilla {vec(GORILLA_SCALE)}",
              "expect rotation Pages/G/Gorilla 0 90 0 0.01",
              "pose G -0.5 0.2 2 0 180 0", "frames 1",
              f"expect position Pages/G/Gorilla {vec(GORILLA_POSITION)}",
              "expect rotation Pages/G/Gorilla 0 180 0 0.01",
              "lost G", "frames 1", ""]

    lines += ["# The joker's menu shows one alternative at a time."]
    lines += ["found J", "frames 1", "expect active Pages/J/Joker/Walk true",
              "click Pages/J/Joker/Moves", "frames 1", "expect active Canvas/JokerMenu true"]
    for _, handler in book.joker[1:] + book.joker[:1]:
        lines += [f"click Canvas/JokerMenu/{handler}", "frames 1"]
        lines += [f"expect active Pages/J/Joker/{other} {'true' if other == handler else 'false'}"
                  for _, other in book.joker]
    lines += ["click Canvas/JokerMenu/Close", "frames 1", "expect active Canvas/JokerMenu false",
              "lost J", "frames 1", ""]

    lines += ["# The Y page's light.",
              "found Y", "frames 1", "click Pages/Y/Yoyo/Light", "frames 1",
              "expect active Canvas/YLight true",
              "click Canvas/YLight/Off", "frames 1", "expect active Canvas/YLight false",
              "click Pages/Y/Yoyo/Light", "lost Y", "frames 1",
              "expect active Canvas/YLight false", ""]

    return tour_text(lines)


def main():
    options = generator_options(__doc__)
    book = Book(read_boards(options.arbook, BOARDS))
    write_scene_and_tour(options.content, "AlphabetLeafwise", scene(book), tour(book))


if __name__ == "__main__":
    main()
