#!/usr/bin/env python3
"""Writes the scenes of the ages 3-to-6 animals book and their page tours.

    content/scenes/Age3to6.json           the book; the catalogue names it both
                                          "Age3to6" (reached at once from the
                                          menu) and "3to6" (reached behind the
                                          loading screen)
    content/scenarios/Age3to6-tour.scenario
    content/scenarios/3to6-tour.scenario  find and lose every page in turn,
                                          then try every variant button

One file serves both names, so the two menu routes can never show different
books.

Scene layout:

    Switchboards        ActivationAge3to6 and DeActivationAge3to6, every slot
                        filled, like-named slots with the same object; and
                        ExtraAnimalActivation, the variant switcher
    Magic               the one sparkle effect of the book (hidden)
    Pages/<page>        one page anchor per page; found calls the page's
                        handler on ActivationAge3to6, lost the same on
                        DeActivationAge3to6 and, on a page with variants,
                        then the group's hide handler
    Pages/<page>/<Model>            the animal's model (hidden)
    Pages/kidscover/KidsCover       the cover content (hidden)
    Pages/Instructions/Instruction  the instructions content (hidden)
    Canvas/Cards/<Model>UI          information cards (hidden)

A page with variants (the first member's page of a variant group) carries
besides:

    Pages/<page>/<Slot>             the other members' models (hidden)
    Pages/<page>/Variants/<handler> one button per member, clicked calls the
                                    member handler on ExtraAnimalActivation
    Canvas/VariantCards/<Slot>UI    the other members' cards (hidden)

The first member of a group is the page's own model and card: the same
objects fill the switcher's slots and the book switchboards' slots.

Run from anywhere: python3 tools/make_age3to6.py [--content DIR]
"""

import argparse
import json
import pathlib

from book_parts import home_objects, home_tour_lines, with_cues

MODELS = """
AfricanElephant Bat Beagle Camel CaneCorso CapeBuffalo Cat CelticWolfhound Chick
DomesticPig DomesticSheep GoliathSpider GreenLizard HellenicHound Horse Leopard LonghornCattle MudPig
Penguin Pug Rhinoceros ScottlandCattle Tiger TucanoBird Zebra Lioness Lion Whale Giraffe BoxTurtle
SeaTurtle IndianElephant BrownBear Butterfly Chicken Crab Crocodile DeerMale Deer FireSalamander Frog
Goat Ibex Octopus PerchFish Pike Rat Salmon Scorpion Snail SwanGoose Viper WhiteShark WildBoar
WildRabbit Wolf YellowFattailScorpion SnappingTurtle
""".split()

# The variant groups: (group hide handler, [(slot, member handler), ...]).
# The first member is the animal of the page the group sits on.
GROUPS = [
    ("DeIndianlephant", [("AfricanElephan", "africanelephant"), ("IndianElephant", "Indianlephant")]),
    ("DeOtherDogs", [("Beagle", "beagle"), ("Pug", "pug"), ("Cane", "cane"), ("Celtic", "celtic"),
                     ("Hellnic", "hellnic")]),
    ("DeChick", [("Chicken", "chicken"), ("Chick", "chick")]),
    ("Depig", [("Domesticpig", "domesticpig"), ("MudPig", "mudpig"), ("Boar", "boar")]),
    ("DeLioness", [("Lion", "lion"), ("Lioness", "lioness")]),
    ("DeTurtle", [("BoxTurtle", "boxTurtle"), ("SeaTurtle", "seaTurtle"), ("Snapping", "snapping")]),
    ("Dedeer", [("Deer", "deer"), ("MaleDeer", "maledeer"), ("Ibex", "ibex")]),
    ("DeFish", [("Perch", "perch"), ("Pike", "pike"), ("Salmon", "salmon")]),
    ("DeScorpion", [("Scorpion", "scorpion"), ("YellowScorpion", "yellowscorpion")]),
]

# The book's model of each group's first member, where its slot name differs.
FIRST_MEMBER_MODEL = {"AfricanElephan": "AfricanElephant", "Domesticpig": "DomesticPig",
                      "Perch": "PerchFish"}

BOARDS = ("ActivationAge3to6", "DeActivationAge3to6")
SWITCHER = "ExtraAnimalActivation"
SCENES = ("Age3to6", "3to6")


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


def groups():
    """Each group as (page, hide handler, members), a member being
    (slot, handler, model path, card path)."""
    for hide, members in GROUPS:
        first_slot = members[0][0]
        first_model = FIRST_MEMBER_MODEL.get(first_slot, first_slot)
        assert first_model in MODELS, first_model
        page = handler_of(first_model)
        out = [(first_slot, members[0][1], f"Pages/{page}/{first_model}", f"Canvas/Cards/{first_model}UI")]
        for slot, handler in members[1:]:
            out.append((slot, handler, f"Pages/{page}/{slot}", f"Canvas/VariantCards/{slot}UI"))
        yield page, hide, out


def board_fields():
    """Every book switchboard slot with the path of its object, in declaration order."""
    paths = {"Magic": "Magic",
             "Instruction": "Pages/Instructions/Instruction",
             "KidsCover": "Pages/kidscover/KidsCover"}
    for m in MODELS:
        paths[m] = f"Pages/{handler_of(m)}/{m}"
    for m in MODELS:
        paths[m + "UI"] = f"Canvas/Cards/{m}UI"
    assert len(MODELS) == 58 and len(paths) == 119, len(paths)
    return paths


def switcher_fields():
    """The variant switcher's slots, each member's model then its card."""
    paths = {}
    for _, _, members in groups():
        for slot, _, model, card in members:
            paths[slot] = model
            paths[slot + "UI"] = card
    assert len(paths) == 50, len(paths)
    return paths


def hidden(name):
    return {"name": name, "active": False}


def folder(name, children):
    return {"name": name, "children": children}


def call(cls, handler):
    return {"object": "Switchboards", "class": cls, "handler": handler}


def button(handler):
    return {"name": handler, "components": [{"class": "Button", "fields": {
        "clicked": [call(SWITCHER, handler)]}}]}


def anchor(page, content, group):
    on_lost = [call(BOARDS[1], page)]
    children = [hidden(content)]
    if group:
        hide, members = group
        on_lost.append(call(SWITCHER, hide))
        children += [hidden(slot) for slot, _, _, _ in members[1:]]
        children.append(folder("Variants", [button(handler) for _, handler, _, _ in members]))
    return {
        "name": page,
        "components": [{"class": "PageAnchor", "fields": {
            "page": page,
            "onFound": [call(BOARDS[0], page)],
            "onLost": on_lost,
        }}],
        "children": children,
    }


def scene():
    fields = board_fields()
    variant_pages = {page: (hide, members) for page, hide, members in groups()}
    variant_cards = [hidden(slot + "UI") for _, _, members in groups() for slot, _, _, _ in members[1:]]
    return {"objects": [
        {"name": "Switchboards",
         "components": [{"class": board, "fields": fields} for board in BOARDS] +
                       [{"class": SWITCHER, "fields": switcher_fields()}]},
        hidden("Magic"),
        folder("Pages", [anchor(page, content, variant_pages.get(page)) for page, content in pages()]),
        folder("Canvas", [
            folder("Cards", [hidden(m + "UI") for m in MODELS]),
            folder("VariantCards", variant_cards),
        ]),
        home_objects(),
    ]}


def tour(scene_name):
    lines = [f"# Finds and loses every page of the ages 3-to-6 animals book ({scene_name}) in turn,",
             "# then tries every variant button. Losing a page leaves its model on.",
             "# Written by tools/make_age3to6.py; edit the script, not this file.",
             ""]
    for page, content in pages():
        model = f"Pages/{page}/{content}"
        book_wide = page in ("Instructions", "kidscover")
        card = None if book_wide else f"Canvas/Cards/{content}UI"
        # The instructions page leaves the sparkle effect alone, so it stays
        # off from the page before.
        magic = "false" if page == "Instructions" else "true"
        lines += [f"found {page}", "frames 1", f"expect active {model} true"]
        if card:
            lines.append(f"expect active {card} true")
        lines += [f"expect active Magic {magic}", f"lost {page}", "frames 1",
                  f"expect active {model} {'false' if book_wide else 'true'}"]
        if card:
            lines.append(f"expect active {card} false")
        lines += ["expect active Magic false", ""]

    lines += ["# Variants: each button shows its member alone; losing the page hides",
              "# every member but the first, whose model stays as the button left it.", ""]
    for page, _, members in groups():
        for chosen, (_, handler, _, _) in enumerate(members):
            lines += [f"found {page}", "frames 1", f"click Pages/{page}/Variants/{handler}", "frames 1"]
            for j, (_, _, model, card) in enumerate(members):
                on = "true" if j == chosen else "false"
                lines += [f"expect active {model} {on}", f"expect active {card} {on}"]
            lines += ["expect active Magic true", f"lost {page}", "frames 1"]
            for j, (_, _, model, card) in enumerate(members):
                model_on = "true" if j == 0 and chosen == 0 else "false"
                lines += [f"expect active {model} {model_on}", f"expect active {card} false"]
            lines.append("")
    lines.append("expect failures 0")
    lines += home_tour_lines()
    return "\n".join(lines) + "\n"


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--content", type=pathlib.Path, default=here.parent / "content",
                        help="content folder to write into")
    args = parser.parse_args()

    scene_file = args.content / "scenes" / "Age3to6.json"
    scene_file.parent.mkdir(parents=True, exist_ok=True)
    scene_file.write_text(json.dumps(with_cues(scene()), indent=2) + "\n")
    written = [str(scene_file)]
    for name in SCENES:
        tour_file = args.content / "scenarios" / f"{name}-tour.scenario"
        tour_file.parent.mkdir(parents=True, exist_ok=True)
        tour_file.write_text(tour(name))
        written.append(str(tour_file))
    print("wrote " + ", ".join(written))


if __name__ == "__main__":
    main()
