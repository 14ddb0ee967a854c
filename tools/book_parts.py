"""What the scene generators share: the pieces scene objects are made of
(hidden objects, folders, bindings, buttons, page anchors), the parts every
book scene carries (the home button and the cue sounds that mark a page found
and lost), the pages of the animals books, and the writing of scene and tour
files into a content folder."""

import argparse
import json
import pathlib

CUES = "Cues"

# ---------------------------------------------------------------- scene objects


def hidden(name, **fields):
    """An object that starts hidden, with `fields` ("scale", "components",
    "children", ...) after its name, in the order given."""
    return {"name": name, "active": False, **fields}


def folder(name, children):
    """An object that only holds `children`."""
    return {"name": name, "children": children}


def call(obj, cls, handler):
    """A binding: `handler` of the `cls` component on the object at path `obj`."""
    return {"object": obj, "class": cls, "handler": handler}


def button_component(*calls):
    """A Button whose click makes `calls`, in order."""
    return {"class": "Button", "fields": {"clicked": list(calls)}}


def button(name, *calls):
    """An object `name` carrying a button whose click makes `calls`."""
    return {"name": name, "components": [button_component(*calls)]}


def page_anchor(page, on_found, on_lost, children, cls="PageAnchor", **fields):
    """An object named after `page` with a page anchor (`cls`) for it: the
    page name, `fields` (such as "size"), then the found and lost bindings;
    `children` sit on the page."""
    return {
        "name": page,
        "components": [{"class": cls, "fields": {
            "page": page,
            **fields,
            "onFound": on_found,
            "onLost": on_lost,
        }}],
        "children": children,
    }


# ---------------------------------------------------------------- every book


def home_objects():
    """A root object "Navigation" with `Home` and its button.

    The button calls `Home.home`, which shows "Navigation/Loading" and
    switches to the book selection.
    """
    return {
        "name": "Navigation",
        "components": [{"class": "Home", "fields": {"Loading": "Navigation/Loading"}}],
        "children": [
            button("HomeButton", call("Navigation", "Home", "home")),
            hidden("Loading", components=[{"class": "TextLabel", "fields": {"text": "Loading..."}}]),
        ],
    }


def cue_objects():
    """A root object "Cues": an emitter and the `AudioController` that plays
    the found and lost cues on it."""
    return {
        "name": CUES,
        "components": [
            {"class": "AudioEmitter", "fields": {"volume": 0.8}},
            {"class": "AudioController", "fields": {
                "trackingFound": "cues/found.ogg", "trackingLost": "cues/lost.ogg"}},
        ],
    }


def _walk(objects):
    for o in objects:
        yield o
        yield from _walk(o.get("children", []))


def with_cues(doc):
    """Adds "Cues" to a scene and binds every page anchor's found and lost
    events to it, after the page's own handlers."""
    found = call(CUES, "AudioController", "TrackingFound")
    lost = call(CUES, "AudioController", "TrackingLost")
    for o in _walk(doc["objects"]):
        for c in o.get("components", []):
            fields = c.get("fields", {})
            if "onFound" in fields and found not in fields["onFound"]:
                fields["onFound"].append(found)
            if "onLost" in fields and lost not in fields["onLost"]:
                fields["onLost"].append(lost)
    if not any(o["name"] == CUES for o in doc["objects"]):
        doc["objects"].append(cue_objects())
    return doc


def home_tour_lines():
    """Scenario lines that leave a book through its home button."""
    return [
        "",
        "# The home button shows the loading note and goes back to the book selection.",
        "click Navigation/HomeButton",
        "frames 1",
        'expect scene "Selection Scene"',
    ]


def tour_text(lines):
    """A tour's file text: `lines`, then the check that nothing failed and
    the way out through the home button."""
    return "\n".join(lines + ["expect failures 0"] + home_tour_lines()) + "\n"


# ---------------------------------------------------------------- the animals books

# The animals of the first edition, in page order. The ages 3-to-6 book has
# every one of them but the Komodo dragon.
FIRST_EDITION_ANIMALS = """
AfricanElephant Bat Beagle Camel CaneCorso CapeBuffalo Cat CelticWolfhound Chick ComodoDragon
DomesticPig DomesticSheep GoliathSpider GreenLizard HellenicHound Horse Leopard LonghornCattle MudPig
Penguin Pug Rhinoceros ScottlandCattle Tiger TucanoBird Zebra Lioness Lion Whale Giraffe BoxTurtle
SeaTurtle IndianElephant BrownBear Butterfly Chicken Crab Crocodile DeerMale Deer FireSalamander Frog
Goat Ibex Octopus PerchFish Pike Rat Salmon Scorpion Snail SwanGoose Viper WhiteShark WildBoar
WildRabbit Wolf YellowFattailScorpion SnappingTurtle
""".split()

AGE3TO6_ANIMALS = [m for m in FIRST_EDITION_ANIMALS if m != "ComodoDragon"]


def animal_handler(model):
    """The page handler of an animal: its model name starting in lower case,
    except the first animal, whose handler is all lower case."""
    if model == "AfricanElephant":
        return "africanelephant"
    return model[0].lower() + model[1:]


def animal_book_pages(models):
    """(page, content object) for every page of an animals book, in handler
    order: the two book-wide pages, then one per animal."""
    yield "Instructions", "Instruction"
    yield "kidscover", "KidsCover"
    for model in models:
        yield animal_handler(model), model


def animal_page_slots(models):
    """The slots both animals books' page switchboards start with, with the
    path of each slot's object, in declaration order: the sparkle effect, the
    book-wide pages' content, every model, then every card."""
    paths = {"Magic": "Magic",
             "Instruction": "Pages/Instructions/Instruction",
             "KidsCover": "Pages/kidscover/KidsCover"}
    for m in models:
        paths[m] = f"Pages/{animal_handler(m)}/{m}"
    for m in models:
        paths[m + "UI"] = f"Canvas/Cards/{m}UI"
    return paths


# ---------------------------------------------------------------- writing


def content_folder(doc):
    """The content folder a generator writes into, from its command line
    (--content DIR; by default the repository's content folder). `doc` is
    the generator's docstring, whose first line describes it."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--content", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent / "content",
                        help="content folder to write into")
    return parser.parse_args().content


def _write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    return path


def write_scene(content, name, doc):
    """Writes scene `name` (`doc`, with the cue sounds added) to
    content/scenes/<name>.json and gives its path."""
    return _write(content / "scenes" / f"{name}.json", json.dumps(with_cues(doc), indent=2) + "\n")


def write_tour(content, name, text):
    """Writes the tour of scene `name` to content/scenarios/<name>-tour.scenario
    and gives its path."""
    return _write(content / "scenarios" / f"{name}-tour.scenario", text)


def write_scene_and_tour(content, name, doc, tour):
    """Writes scene `name` (see write_scene) and its tour, and says where."""
    scene_file = write_scene(content, name, doc)
    tour_file = write_tour(content, name, tour)
    print(f"wrote {scene_file} and {tour_file}")
