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
                        calls the letter's show handler, lost its hide
                        handler, the panel's close handler and, for letters
                        with a sound object, the sound's off handler
    Pages/<L>/<Item>    the letter's content (hidden), with its buttons:
                        Info opens the letter's panel, Sound switches the
                        item's sound object on
    Pages/G/Gorilla     carries Gorilla: held at one world position and scale
    Pages/J/Joker       carries Joker; Walk (shown), HipHop, Flair, BK1, BK2
                        are its alternatives; the Moves button opens the
                        joker menu
    Pages/Y/Yoyo        its Light button switches YLight on
    Canvas/Panels/<L>Panel   letter panels (hidden), each with a Close button
    Canvas/JokerMenu    the UI's joker object (hidden): one button per
                        alternative, and Close
    Canvas/YLight       the UI's YLight object (hidden), with an Off button
    Sounds/<Item>Sound  the sound objects (hidden), each with a Stop button

Run from anywhere: python3 tools/make_alphabet.py [--content DIR]
"""

from book_parts import (button, call, content_folder, folder, hidden, home_objects, page_anchor, tour_text,
                        write_scene_and_tour)

# Letter, item, ActivationController show and hide, UI open and close.
LETTERS = """
A Astronaut  a ad Activeaaa Daaa
B Bee        b bd Activebbb Dbbb
C Crab       c cd Activeccc Dccc
D Dino       d dd Activeddd Dddd
E Elephant   e ed ActiveEEE Deee
F Frog       f fd Activefff Dfff
G Gorilla    g gd Activeggg Dggg
H Helicopter h hd Activehhh Dhhh
I Igloo      i id ActiveIII DIII
J Joker      j jd ActiveJJJ Djjj
K Kite       k kd Activekkk Dkkk
L Lion       l ld ActiveLLL DLLL
M Moon       m md Activemmm Dmmm
N Nest       n nd Activennn Dnnn
O Owl        o od ActiveOOO Dooo
P Penguin    p pd Activeppp Dppp
Q Queen      q qd ActiveQQQ DQQQ
R Rhino      r rd ActiveRRR DRRR
S Spaceship  s sd ActiveSSS DSSS
T Turtle     t td ActiveTTT DTTT
U Umbrella   u ud ActiveUUU DUUU
V Violin     v vd ActiveVVV DVVV
W Wolf       w wd ActiveWWW DWWW
X Xylophone  x xd ActiveXXX DXXX
Y Yoyo       y yd ActiveYYY DYYY
Z Zebra      z zd ActiveZZZ DZZZ
"""

# AnimalsAudion: letter, slot, on, off. The slot of the violin is spelled
# Voilin, and its handlers say violin.
SOUNDS = """
A Astronaut  astronautSoundA astronautSoundD
B Bee        beeSoundA beeSoundD
C Crab       crabSoundA crabSoundD
D Dino       dinoSoundA dinoSoundD
E Elephant   elephantSoundA elephantSoundD
F Frog       frogSoundA frogSoundD
G Gorilla    gorillaSoundA gorillaSoundD
H Helicopter helicopSoundA helicopSoundD
P Penguin    penguinSoundA penguinSoundD
R Rhino      rhinoSoundA rhinoSoundD
T Turtle     turtleSoundA turtleSoundD
V Voilin     violinSoundA violinSoundD
W Wolf       wolfSoundA wolfSoundD
Z Zebra      zebraSoundA zebraSoundD
J Joker      JokerSoundA JokerSoundD
S Spaceship  SpaceshipSoundA SpaceshipSoundD
"""

# Joker: slot, handler, object name. Walk is the one shown at the start.
JOKER = [("walk", "Walk"), ("hiphop", "HipHop"), ("flair", "Flair"), ("bk1", "BK1"), ("bk2", "BK2")]

GORILLA_POSITION = (0.076989, -0.143, -0.375)
GORILLA_SCALE = (2.067881, 2.06788, 2.06788)


class Letter:
    def __init__(self, row):
        self.slot, self.item, self.show, self.hide, self.open, self.close = row.split()
        self.sound = None  # (slot, on, off) when the item has a sound object

    @property
    def content(self):
        return f"Pages/{self.slot}/{self.item}"

    @property
    def panel(self):
        return f"Canvas/Panels/{self.slot}Panel"

    @property
    def sound_object(self):
        return f"Sounds/{self.item}Sound"


def letters():
    out = [Letter(row) for row in LETTERS.strip().splitlines()]
    by_slot = {letter.slot: letter for letter in out}
    for row in SOUNDS.strip().splitlines():
        slot, sound, on, off = row.split()
        by_slot[slot].sound = (sound, on, off)
    assert len(out) == 26 and sum(1 for x in out if x.sound) == 16
    return out


def letter_content(letter):
    children = [button("Info", call("Boards", "UI", letter.open))]
    extra = {}
    if letter.sound:
        children.append(button("Sound", call("Boards", "AnimalsAudion", letter.sound[1])))
    if letter.slot == "G":
        extra["components"] = [{"class": "Gorilla"}]
    if letter.slot == "J":
        joker_fields = {slot: f"Pages/J/Joker/{handler}" for slot, handler in JOKER}
        extra["components"] = [{"class": "Joker", "fields": joker_fields}]
        children.append(button("Moves", call("Boards", "UI", "AJoker")))
        for i, (_, handler) in enumerate(JOKER):
            children.append({"name": handler} if i == 0 else hidden(handler))
    if letter.slot == "Y":
        children.append(button("Light", call("Boards", "UI", "ALightY")))
    return hidden(letter.item, **extra, children=children)


def anchor(letter):
    lost = [call("Boards", "ActivationController", letter.hide), call("Boards", "UI", letter.close)]
    if letter.sound:
        lost.append(call("Boards", "AnimalsAudion", letter.sound[2]))
    if letter.slot == "J":
        lost.append(call("Boards", "UI", "DJoker"))
    if letter.slot == "Y":
        lost.append(call("Boards", "UI", "DLightY"))
    return page_anchor(letter.slot, [call("Boards", "ActivationController", letter.show)], lost,
                       [letter_content(letter)], size=0.2)


def boards(book):
    controller = {x.slot: x.content for x in book}
    controller["Spark"] = "Spark"
    ui = {"joker": "Canvas/JokerMenu", "YLight": "Canvas/YLight"}
    ui.update({x.slot: x.panel for x in book})
    audion = {x.sound[0]: x.sound_object for x in book if x.sound}
    # AnimalsAudion's slots in its own order, not the letters'.
    audion = {row.split()[1]: audion[row.split()[1]] for row in SOUNDS.strip().splitlines()}
    return {"name": "Boards", "components": [
        {"class": "ActivationController", "fields": controller},
        {"class": "UI", "fields": ui},
        {"class": "AnimalsAudion", "fields": audion},
    ]}


def scene():
    book = letters()
    joker_menu = [button(handler, call("Pages/J/Joker", "Joker", handler)) for _, handler in JOKER]
    joker_menu.append(button("Close", call("Boards", "UI", "DJoker")))
    return {"objects": [
        boards(book),
        hidden("Spark"),
        folder("Pages", [anchor(x) for x in book]),
        folder("Canvas", [
            folder("Panels", [
                hidden(f"{x.slot}Panel", children=[button("Close", call("Boards", "UI", x.close))]) for x in book]),
            hidden("JokerMenu", children=joker_menu),
            hidden("YLight", children=[button("Off", call("Boards", "UI", "DLightY"))]),
        ]),
        folder("Sounds", [
            hidden(f"{x.item}Sound", children=[button("Stop", call("Boards", "AnimalsAudion", x.sound[2]))])
            for x in book if x.sound]),
        home_objects(),
    ]}


def vec(v):
    return " ".join(f"{c:g}" for c in v)


def tour():
    book = letters()
    lines = ["# Finds every page of the alphabet book in turn, opens and closes its",
             "# panel, plays its sound, and loses it again.",
             "# Written by tools/make_alphabet.py; edit the script, not this file.",
             ""]
    for x in book:
        lines += [f"found {x.slot}", "frames 1",
                  f"expect active {x.content} true", "expect active Spark true",
                  f"click {x.content}/Info", "frames 1",
                  f"expect active {x.panel} true",
                  f"click {x.panel}/Close", "frames 1",
                  f"expect active {x.panel} false", f"expect active {x.content} true"]
        if x.sound:
            lines += [f"click {x.content}/Sound", "frames 1",
                      f"expect active {x.sound_object} true"]
        # Leave the panel open: losing the page closes it.
        lines += [f"click {x.content}/Info", f"lost {x.slot}", "frames 1",
                  f"expect active {x.content} false", "expect active Spark false",
                  f"expect active {x.panel} false"]
        if x.sound:
            lines.append(f"expect active {x.sound_object} false")
        lines.append("")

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
    for _, handler in JOKER[1:] + JOKER[:1]:
        lines += [f"click Canvas/JokerMenu/{handler}", "frames 1"]
        lines += [f"expect active Pages/J/Joker/{other} {'true' if other == handler else 'false'}"
                  for _, other in JOKER]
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
    write_scene_and_tour(content_folder(__doc__), "AlphabetLeafwise", scene(), tour())


if __name__ == "__main__":
    main()
