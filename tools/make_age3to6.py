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
    Pages/kidscover/KidsCover       the cover content (hidden), as in the
                                    first-edition book
    Pages/Instructions/Instruction  the instructions content (hidden), the same
    Canvas/Cards/<Model>UI          information cards (hidden)

A page with variants (the first member's page of a variant group) carries
besides:

    Pages/<page>/<Slot>             the other members' models (hidden)
    Pages/<page>/Variants/<handler> one button per member, clicked calls the
                                    member handler on ExtraAnimalActivation
    Canvas/VariantCards/<Slot>UI    the other members' cards (hidden)

The first member of a group is the page's own model and card: the same
objects fill the switcher's slots and the book switchboards' slots.

The pages, the slots, what each page shows and the variant groups come from
the class registry (`arbook classes --json ActivationAge3to6
ExtraAnimalActivation`); this script only places the objects.

Run from anywhere: python3 tools/make_age3to6.py [--content DIR] [--arbook PATH]
"""

from book_parts import (PAGE_SIZE, book_wide_look, model_look, sparkle_fields, animal_book_pages, animal_models, animal_page_slots, button,
                        call, folder, generator_options, hidden, home_objects, info_card, page_anchor, read_boards,
                        top_row, tour_text, display_name, write_scene, write_tour)

# The book's model of each group's first member, where its slot name on the
# variant switcher differs: the group's buttons sit on that model's page.
FIRST_MEMBER_MODEL = {"AfricanElephan": "AfricanElephant", "Domesticpig": "DomesticPig",
                      "Perch": "PerchFish"}

HOLDER = "Switchboards"
BOARDS = ("ActivationAge3to6", "DeActivationAge3to6")
SWITCHER = "ExtraAnimalActivation"
SCENES = ("Age3to6", "3to6")


def variant_groups(switcher):
    """The switcher's groups in declaration order, as (group hide handler,
    [(model slot, member handler), ...]): a member handler shows its own
    model first, and a group hide handler, which shows nothing, closes the
    group of the member handlers before it."""
    members = []
    for handler in switcher.handlers:
        shown = switcher.shown(handler)
        if shown:
            members.append((shown[0], handler))
            continue
        yield handler, members
        members = []
    assert not members, "the last variant group has no group hide handler"


def groups(book, switcher):
    """Each group as (page, hide handler, members), a member being
    (slot, handler, model path, card path)."""
    pages = {content: page for page, content in animal_book_pages(book)}
    for hide, members in variant_groups(switcher):
        first_slot = members[0][0]
        first_model = FIRST_MEMBER_MODEL.get(first_slot, first_slot)
        assert first_model in pages, first_model
        page = pages[first_model]
        out = [(first_slot, members[0][1], f"Pages/{page}/{first_model}", f"Canvas/Cards/{first_model}UI")]
        for slot, handler in members[1:]:
            out.append((slot, handler, f"Pages/{page}/{slot}", f"Canvas/VariantCards/{slot}UI"))
        yield page, hide, out


def switcher_fields(book, switcher):
    """The variant switcher's slots, each member's model then its card."""
    paths = {}
    for _, _, members in groups(book, switcher):
        for slot, _, model, card in members:
            paths[slot] = model
            paths[slot + "UI"] = card
    assert list(paths) == switcher.slots, "the switcher's slots are not each member's model, then its card"
    return paths


def anchor(page, content, group):
    on_lost = [call(HOLDER, BOARDS[1], page)]
    # The two book-wide pages show models without captions and a card.
    look = book_wide_look(content) if content in ("Instruction", "KidsCover") else model_look(content)
    children = [hidden(content, **look)]
    if group:
        hide, members = group
        on_lost.append(call(HOLDER, SWITCHER, hide))
        children += [hidden(slot, **model_look(slot)) for slot, _, _, _ in members[1:]]
        # Captioned with the member's name, as its card names it.
        children.append(folder("Variants", [button(handler, call(HOLDER, SWITCHER, handler),
                                                   layout=top_row(len(members), i), text=display_name("models", model.split("/")[-1]))
                                            for i, (_, handler, model, _) in enumerate(members)]))
    return page_anchor(page, [call(HOLDER, BOARDS[0], page)], on_lost, children, size=PAGE_SIZE)


def scene(book, switcher):
    """The scene, with the pages of the show board `book` and the groups of
    the variant switcher `switcher`."""
    fields = animal_page_slots(book)
    variant_pages = {page: (hide, members) for page, hide, members in groups(book, switcher)}
    variant_cards = [info_card(slot + "UI", slot) for _, _, members in groups(book, switcher)
                     for slot, _, _, _ in members[1:]]
    return {"objects": [
        {"name": HOLDER,
         "components": [{"class": cls, "fields": fields} for cls in BOARDS] +
                       [{"class": SWITCHER, "fields": switcher_fields(book, switcher)}]},
        hidden("Magic", **sparkle_fields()),
        folder("Pages", [anchor(page, content, variant_pages.get(page))
                         for page, content in animal_book_pages(book)]),
        folder("Canvas", [
            folder("Cards", [info_card(m + "UI", m) for m in animal_models(book)]),
            folder("VariantCards", variant_cards),
        ]),
        home_objects(),
    ]}


def tour(scene_name, book, switcher):
    lines = [f"# Finds and loses every page of the ages 3-to-6 animals book ({scene_name}) in turn,",
             "# then tries every variant button. Losing a page leaves its model on.",
             "# Written by tools/make_age3to6.py; edit the script, not this file.",
             ""]
    for page, content in animal_book_pages(book):
        model = f"Pages/{page}/{content}"
        book_wide = content not in animal_models(book)
        card = None if book_wide else f"Canvas/Cards/{content}UI"
        # A page that leaves the sparkle effect alone (the instructions) finds
        # it off from the page before.
        magic = "true" if "Magic" in book.shown(page) else "false"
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
    for page, _, members in groups(book, switcher):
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
    return tour_text(lines)


def main():
    options = generator_options(__doc__)
    boards = read_boards(options.arbook, [BOARDS[0], SWITCHER])
    book, switcher = boards[BOARDS[0]], boards[SWITCHER]
    content = options.content
    written = [write_scene(content, "Age3to6", scene(book, switcher))]
    written += [write_tour(content, name, tour(name, book, switcher)) for name in SCENES]
    print("wrote " + ", ".join(str(path) for path in written))


if __name__ == "__main__":
    main()
