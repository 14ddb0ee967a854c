"""What the scene generators share: the pieces scene objects are made of
(hidden objects, folders, bindings, buttons, page anchors), the parts every
book scene carries (the home button and the cue sounds that mark a page found
and lost), the books' switchboards as the class registry describes them, the
pages of the animals books, and the writing of scene and tour files into a
content folder.

The books' tables (page names, slot lists, what each handler switches) are
written once, in the C++ of the switchboards; the generators read them from
`arbook classes --json`, so they need the `arbook` program built."""

import argparse
import json
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_ARBOOK = ROOT / "build" / "default" / "apps" / "arbook" / "arbook"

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


# ---------------------------------------------------------------- screen layout
#
# Where the controls of a book sit on the screen (the window draws them
# there, docs/window.md): anchored to a corner, an edge or the centre, in
# units of a screen whose shorter side is 1080, so they fit any window in
# either orientation. A child finds the home button top left, sound buttons
# bottom left, reset, info and close buttons bottom right, a third bottom
# button between them, and a model's info card across the bottom above
# them; menus and loading messages sit in the middle.

def place(anchor, position, size):
    """The layout fields of a control: `anchor`, its offset `position` (x
    right, y up) and its `size` (width, height)."""
    return {"anchor": anchor, "position": [position[0], position[1], 0], "size": [size[0], size[1], 0]}


CORNER_BUTTON = (300, 120)
TOP_LEFT = place("topLeft", (40, -40), CORNER_BUTTON)
BOTTOM_LEFT = place("bottomLeft", (40, 40), CORNER_BUTTON)
BOTTOM_RIGHT = place("bottomRight", (-40, 40), CORNER_BUTTON)
BOTTOM_MIDDLE = place("bottom", (0, 40), CORNER_BUTTON)
INFO_CARD = place("bottom", (0, 200), (960, 240))
MESSAGE = place("center", (0, 0), (900, 160))


def top_row(count, index):
    """The place of button `index` of a row of `count` along the top, under
    the home button."""
    width, gap = 190, 15
    return place("top", ((index - (count - 1) / 2) * (width + gap), -200), (width, 110))


def label(text, **layout):
    """A TextLabel showing `text`; with a size (`layout`) it is a card."""
    return {"class": "TextLabel", "fields": {"text": text, **layout}}


def words(name):
    """"AfricanElephant" as "African Elephant"."""
    return re.sub(r"(?<=[a-z])(?=[A-Z])", " ", name)


# ---------------------------------------------------------------- display names
#
# What a reader sees for a page, a model or a button: content/names.json,
# the one table of display names ("pages", "models", "buttons", each from the
# code name to the name shown). The scenes keep their code names; cards,
# captions and button texts are written from the table.

NAMES_FILE = ROOT / "content" / "names.json"
_names = None


def display_name(kind, name):
    """The display name of `name` in the table's `kind` ("pages", "models"
    or "buttons"); stops with a one-line message naming the entry missing."""
    global _names
    if _names is None:
        _names = json.loads(NAMES_FILE.read_text())
    shown = _names.get(kind, {}).get(name)
    if not isinstance(shown, str) or not shown:
        _stop(f"{NAMES_FILE}: {kind}: no display name for '{name}'; add it to the table")
    return shown


def button_text(name):
    """The table's text for a button named `name`, or None when the table
    has none (the window then shows the name)."""
    display_name("buttons", "Home")  # reads the table
    return _names["buttons"].get(name)


def info_card(name, model):
    """The hidden info card `name` of `model`: its display name on a card
    across the bottom of the screen."""
    return hidden(name, components=[label(display_name("models", model), **INFO_CARD)])


def button_component(*calls, layout=None):
    """A Button whose click makes `calls`, in order; placed by `layout`
    (see place()), or flowing when there is none."""
    return {"class": "Button", "fields": {"clicked": list(calls), **(layout or {})}}


def button(name, *calls, layout=None, text=None):
    """An object `name` carrying a button whose click makes `calls`, placed
    by `layout`, with `text` as its caption (by default the table's text for
    its name, else its name)."""
    components = [button_component(*calls, layout=layout)]
    text = text or button_text(name)
    if text:
        components.append(label(text))
    return {"name": name, "components": components}


# Printed width of the bundled books' pages, in scene units (metres): the
# camera tracker places a page at the distance this width gives.
PAGE_SIZE = 0.2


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
            button("HomeButton", call("Navigation", "Home", "home"), layout=TOP_LEFT, text=button_text("Home")),
            hidden("Loading", components=[label("Loading...", **MESSAGE)]),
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


# ---------------------------------------------------------------- the switchboards


class Board:
    """A switchboard class as `arbook classes --json` describes it."""

    def __init__(self, desc):
        self.name = desc["name"]
        self.slots = [f["name"] for f in desc["fields"] if f["kind"] == "object"]
        # handler name -> its steps, in order: ("+", slot), ("-", slot) or
        # (".", "slot.call")
        self.handlers = {}
        for h in desc["handlers"]:
            steps = []
            for step in h.get("steps", []):
                if "call" in step:
                    steps.append((".", f"{step['slot']}.{step['call']}"))
                else:
                    steps.append(("+" if step["value"] else "-", step["slot"]))
            self.handlers[h["name"]] = steps

    def shown(self, handler):
        """The slots `handler` switches on, in order."""
        return [slot for sign, slot in self.handlers[handler] if sign == "+"]

    def written(self, handler):
        """Every slot `handler` switches on or off, in order."""
        return [slot for sign, slot in self.handlers[handler] if sign in "+-"]


def read_boards(arbook, names):
    """The switchboards `names`, by name, from the class registry of the
    `arbook` program at path `arbook`. Stops with a one-line message when the
    program is not there or fails."""
    arbook = pathlib.Path(arbook)
    if not arbook.is_file():
        _stop(f"{arbook}: the arbook program is not built; build it first "
              "(cmake --preset default && cmake --build --preset default) or pass --arbook PATH")
    run = subprocess.run([str(arbook), "classes", "--json", *names], capture_output=True, text=True)
    if run.returncode != 0:
        _stop(f"{arbook} classes: {run.stderr.strip() or 'exit status ' + str(run.returncode)}")
    return {c["name"]: Board(c) for c in json.loads(run.stdout)["classes"]}


def _stop(message):
    print(f"error: {message}", file=sys.stderr)
    sys.exit(2)


# ---------------------------------------------------------------- the animals books

def animal_book_pages(board):
    """(page, content object) for every page of an animals book, in handler
    order, from its show board: the two book-wide pages, then one per animal
    (the content is the first object the page's handler shows)."""
    for page in board.handlers:
        yield page, board.shown(page)[0]


def animal_models(board):
    """The models of an animals book, in page order: the content of every
    page that shows a card too (the book-wide pages show none)."""
    return [content for page, content in animal_book_pages(board) if content + "UI" in board.shown(page)]


def animal_slot_path(board, slot):
    """Where the object of an animals book's page board slot sits: the
    sparkle effect, the book-wide pages' content, the models on their pages,
    the cards, reset buttons and sound controls on the canvas."""
    pages = {content: page for page, content in animal_book_pages(board)}
    if slot == "Magic":
        return "Magic"
    if slot in pages:
        return f"Pages/{pages[slot]}/{slot}"
    if slot.endswith("UI") and slot[:-2] in pages:
        return f"Canvas/Cards/{slot}"
    if slot.startswith("Reset") and slot[len("Reset"):] in pages:
        return f"Canvas/ResetButtons/{slot}"
    if slot.endswith("Sound"):
        return f"Canvas/SoundControls/{slot}"
    raise ValueError(f"{board.name}: no place for slot {slot}")


def animal_page_slots(board):
    """Every slot of an animals book's page board with the path of its
    object, in declaration order."""
    return {slot: animal_slot_path(board, slot) for slot in board.slots}


# ---------------------------------------------------------------- what a window draws

# The colours of what the books show, main then second, 0 to 1; a name not
# listed gets two colours of its own made from its letters.
_COLOURS = {
    "Elephant": ((0.55, 0.55, 0.58), (0.85, 0.8, 0.75)), "Bat": ((0.25, 0.2, 0.2), (0.5, 0.4, 0.4)),
    "Cat": ((0.95, 0.6, 0.25), (1, 1, 1)), "Camel": ((0.85, 0.7, 0.45), (0.6, 0.45, 0.3)),
    "Buffalo": ((0.25, 0.2, 0.18), (0.6, 0.55, 0.5)), "Chick": ((1, 0.9, 0.2), (1, 0.55, 0.1)),
    "Chicken": ((1, 1, 1), (0.9, 0.15, 0.1)), "Dragon": ((0.45, 0.5, 0.3), (0.8, 0.7, 0.4)),
    "Pig": ((1, 0.7, 0.75), (0.9, 0.5, 0.55)), "Sheep": ((0.95, 0.95, 0.9), (0.2, 0.2, 0.2)),
    "Spider": ((0.2, 0.15, 0.1), (0.6, 0.4, 0.2)), "Lizard": ((0.3, 0.75, 0.25), (0.9, 0.85, 0.3)),
    "Horse": ((0.55, 0.35, 0.2), (0.2, 0.12, 0.08)), "Leopard": ((0.95, 0.75, 0.3), (0.2, 0.15, 0.1)),
    "Cattle": ((0.7, 0.4, 0.2), (0.95, 0.9, 0.8)), "Penguin": ((0.1, 0.1, 0.12), (1, 1, 1)),
    "Pug": ((0.9, 0.8, 0.6), (0.2, 0.18, 0.15)), "Rhino": ((0.6, 0.6, 0.62), (0.4, 0.4, 0.42)),
    "Tiger": ((1, 0.55, 0.1), (0.1, 0.1, 0.1)), "Bird": ((0.1, 0.1, 0.1), (1, 0.6, 0.1)),
    "Zebra": ((1, 1, 1), (0.08, 0.08, 0.08)), "Lion": ((0.9, 0.7, 0.35), (0.65, 0.35, 0.15)),
    "Whale": ((0.25, 0.4, 0.65), (0.85, 0.9, 0.95)), "Giraffe": ((0.95, 0.8, 0.4), (0.6, 0.35, 0.15)),
    "Turtle": ((0.35, 0.55, 0.25), (0.6, 0.45, 0.25)), "Bear": ((0.45, 0.3, 0.18), (0.3, 0.2, 0.12)),
    "Butterfly": ((0.3, 0.5, 1), (1, 0.6, 0.1)), "Crab": ((0.9, 0.3, 0.15), (1, 0.8, 0.7)),
    "Crocodile": ((0.3, 0.45, 0.2), (0.8, 0.8, 0.5)), "Deer": ((0.7, 0.45, 0.25), (0.95, 0.9, 0.8)),
    "Salamander": ((0.1, 0.1, 0.1), (1, 0.8, 0.1)), "Frog": ((0.3, 0.8, 0.25), (0.95, 0.95, 0.6)),
    "Goat": ((0.9, 0.88, 0.82), (0.5, 0.4, 0.3)), "Ibex": ((0.65, 0.5, 0.35), (0.35, 0.28, 0.2)),
    "Octopus": ((0.85, 0.35, 0.5), (1, 0.75, 0.8)), "Fish": ((0.55, 0.65, 0.4), (0.9, 0.5, 0.2)),
    "Pike": ((0.45, 0.55, 0.3), (0.9, 0.9, 0.7)), "Rat": ((0.55, 0.52, 0.5), (1, 0.7, 0.75)),
    "Salmon": ((0.95, 0.55, 0.45), (0.5, 0.55, 0.6)), "Scorpion": ((0.25, 0.2, 0.15), (0.6, 0.45, 0.2)),
    "Snail": ((0.8, 0.6, 0.35), (0.6, 0.55, 0.45)), "Goose": ((0.85, 0.8, 0.7), (1, 0.55, 0.1)),
    "Viper": ((0.5, 0.45, 0.25), (0.2, 0.18, 0.1)), "Shark": ((0.5, 0.55, 0.62), (0.95, 0.95, 0.95)),
    "Boar": ((0.35, 0.25, 0.18), (0.9, 0.85, 0.75)), "Rabbit": ((0.75, 0.65, 0.55), (1, 1, 1)),
    "Wolf": ((0.5, 0.5, 0.52), (0.85, 0.85, 0.85)), "Dog": ((0.75, 0.55, 0.3), (1, 1, 1)),
    "Hound": ((0.8, 0.55, 0.3), (1, 1, 1)), "Wolfhound": ((0.6, 0.58, 0.55), (0.4, 0.38, 0.35)),
    "Beagle": ((0.85, 0.55, 0.25), (1, 1, 1)), "CaneCorso": ((0.2, 0.2, 0.22), (0.5, 0.45, 0.4)),
    "Bee": ((1, 0.8, 0.1), (0.1, 0.1, 0.1)), "Owl": ((0.6, 0.45, 0.3), (1, 0.85, 0.3)),
    "Astronaut": ((1, 1, 1), (0.3, 0.5, 0.9)), "Dino": ((0.4, 0.75, 0.35), (0.95, 0.6, 0.2)),
    "Gorilla": ((0.2, 0.2, 0.2), (0.4, 0.35, 0.3)), "Helicopter": ((0.9, 0.2, 0.2), (0.3, 0.3, 0.3)),
    "Igloo": ((0.9, 0.95, 1), (0.6, 0.8, 1)), "Joker": ((0.6, 0.2, 0.8), (0.2, 0.8, 0.3)),
    "Kite": ((1, 0.3, 0.4), (0.2, 0.6, 1)), "Moon": ((0.95, 0.95, 0.75), (0.7, 0.7, 0.6)),
    "Nest": ((0.6, 0.45, 0.25), (0.7, 0.85, 0.95)), "Queen": ((0.9, 0.15, 0.3), (1, 0.85, 0.2)),
    "Spaceship": ((0.8, 0.82, 0.88), (1, 0.4, 0.1)), "Umbrella": ((0.95, 0.2, 0.3), (0.3, 0.25, 0.2)),
    "Violin": ((0.7, 0.35, 0.12), (0.2, 0.12, 0.08)), "Xylophone": ((0.9, 0.3, 0.5), (0.3, 0.7, 0.9)),
    "Yoyo": ((0.2, 0.5, 1), (1, 0.9, 0.2)),
    "BlackCurrant": ((0.2, 0.1, 0.25), (0.3, 0.6, 0.2)), "Blueberry": ((0.25, 0.3, 0.7), (0.3, 0.6, 0.2)),
    "Cherry": ((0.8, 0.05, 0.15), (0.3, 0.6, 0.2)), "Coconut": ((0.5, 0.35, 0.2), (1, 1, 0.95)),
    "Apricot": ((1, 0.65, 0.3), (0.3, 0.6, 0.2)), "Kiwi": ((0.55, 0.4, 0.2), (0.5, 0.8, 0.2)),
    "Watermelon": ((0.2, 0.6, 0.25), (0.95, 0.25, 0.3)), "Plum": ((0.45, 0.15, 0.4), (0.3, 0.6, 0.2)),
    "Mango": ((1, 0.7, 0.15), (0.4, 0.7, 0.2)), "Avocado": ((0.25, 0.45, 0.15), (0.8, 0.85, 0.4)),
    "Orange": ((1, 0.55, 0.05), (0.3, 0.6, 0.2)), "Pomegranate": ((0.75, 0.1, 0.15), (0.95, 0.6, 0.5)),
    "Grapes": ((0.5, 0.2, 0.55), (0.3, 0.6, 0.2)), "Pineapple": ((0.9, 0.7, 0.2), (0.25, 0.55, 0.2)),
    "Grapefruit": ((1, 0.55, 0.4), (1, 0.85, 0.3)), "Papya": ((1, 0.6, 0.2), (0.4, 0.7, 0.2)),
    "Peach": ((1, 0.7, 0.5), (0.3, 0.6, 0.2)), "Apple": ((0.85, 0.1, 0.1), (0.3, 0.6, 0.2)),
    "Strawberry": ((0.9, 0.1, 0.15), (0.25, 0.6, 0.2)), "Banana": ((1, 0.9, 0.25), (0.5, 0.4, 0.2)),
    "Pear": ((0.7, 0.8, 0.25), (0.5, 0.35, 0.2)), "Raspberry": ((0.85, 0.15, 0.35), (0.3, 0.6, 0.2)),
    "Guava": ((0.6, 0.8, 0.35), (1, 0.55, 0.55)), "Dates": ((0.45, 0.25, 0.12), (0.7, 0.5, 0.25)),
    "DragonFruit": ((0.95, 0.25, 0.55), (0.5, 0.8, 0.3)), "Lychee": ((0.85, 0.3, 0.35), (1, 1, 0.95)),
    "Fig": ((0.4, 0.2, 0.35), (0.75, 0.3, 0.35)), "PassionFruit": ((0.4, 0.15, 0.35), (1, 0.8, 0.2)),
    "Artichoke": ((0.45, 0.6, 0.35), (0.5, 0.35, 0.5)), "Beetroot": ((0.55, 0.05, 0.25), (0.3, 0.6, 0.2)),
    "BitterMelon": ((0.4, 0.7, 0.25), (0.25, 0.5, 0.15)), "Broccoli": ((0.2, 0.55, 0.2), (0.6, 0.8, 0.4)),
    "Cabbage": ((0.6, 0.85, 0.45), (0.85, 0.95, 0.7)), "Capsicum": ((0.9, 0.15, 0.1), (0.3, 0.6, 0.2)),
    "Carrot": ((1, 0.5, 0.05), (0.3, 0.65, 0.2)), "Cauliflower": ((0.97, 0.95, 0.85), (0.4, 0.7, 0.3)),
    "Celery": ((0.55, 0.8, 0.35), (0.75, 0.9, 0.5)), "ChiliPepper": ((0.9, 0.1, 0.05), (0.3, 0.6, 0.2)),
    "Corn": ((1, 0.85, 0.2), (0.5, 0.75, 0.3)), "Cucumber": ((0.2, 0.5, 0.15), (0.7, 0.9, 0.5)),
    "Eggplant": ((0.35, 0.1, 0.4), (0.3, 0.55, 0.2)), "Fennel": ((0.85, 0.95, 0.75), (0.4, 0.7, 0.3)),
    "Garlic": ((0.97, 0.95, 0.9), (0.8, 0.7, 0.75)), "Ginger": ((0.85, 0.7, 0.45), (0.7, 0.55, 0.3)),
    "LadyFinger": ((0.4, 0.7, 0.25), (0.3, 0.55, 0.2)), "Leek": ((0.9, 0.95, 0.8), (0.3, 0.6, 0.25)),
    "Mushroom": ((0.75, 0.55, 0.35), (0.97, 0.95, 0.9)), "Onion": ((0.8, 0.55, 0.3), (0.95, 0.9, 0.8)),
    "Parsnip": ((0.95, 0.9, 0.75), (0.4, 0.65, 0.3)), "Potato": ((0.75, 0.6, 0.4), (0.6, 0.45, 0.3)),
    "Pumpkin": ((1, 0.5, 0.05), (0.35, 0.5, 0.2)), "Radicchio": ((0.6, 0.1, 0.25), (0.95, 0.95, 0.9)),
    "Radish": ((0.9, 0.2, 0.35), (0.3, 0.65, 0.2)), "SweetPotato": ((0.65, 0.3, 0.25), (1, 0.6, 0.2)),
    "Tomato": ((0.9, 0.15, 0.1), (0.3, 0.6, 0.2)), "Turnip": ((0.95, 0.9, 0.95), (0.6, 0.25, 0.55)),
    "Zucchini": ((0.25, 0.5, 0.15), (0.8, 0.85, 0.4)),
}


def colours(name):
    """The main and second colour of `name`: its own, else that of the
    longest listed word it ends with (SeaTurtle, IndianElephant), else two
    made from its letters."""
    if name in _COLOURS:
        return _COLOURS[name]
    endings = [k for k in _COLOURS if name.endswith(k)]
    if endings:
        return _COLOURS[max(endings, key=len)]
    h = sum(ord(c) * (i + 1) for i, c in enumerate(name))
    main = [round(0.3 + 0.6 * ((h >> s) % 7) / 6, 3) for s in (0, 3, 6)]
    return main, [round(1 - v * 0.7, 3) for v in main]


def _part(name, shape, colour, position, scale, size):
    return {"name": name, "position": [round(v * size, 4) for v in position],
            "scale": [round(v * size, 4) for v in scale],
            "components": [{"class": "MeshView", "fields": {"shape": shape, "color": list(colour)}}]}


def placeholder(name, kind, size=1.0):
    """The objects fields (a labelled MeshView and a few primitives) that
    stand in for the model of `name` until an author drops in a real one. It
    fits the unit cube standing on the object's origin. `kind` is "animal"
    (a body, a head and legs), "item" (a tile with a ball) or "produce" (the
    fruit or vegetable with a stem and a leaf); `size` scales the parts."""
    main, second = colours(name)
    if kind == "animal":
        parts = [_part("Body", "box", main, [0, 0.5, 0], [0.8, 0.4, 0.45], size),
                 _part("Head", "sphere", main, [0.45, 0.78, 0], [0.36, 0.36, 0.36], size),
                 _part("FrontLegs", "box", second, [0.27, 0.15, 0], [0.14, 0.3, 0.4], size),
                 _part("BackLegs", "box", second, [-0.27, 0.15, 0], [0.14, 0.3, 0.4], size)]
    elif kind == "item":
        parts = [_part("Tile", "box", second, [0, 0.05, 0], [0.9, 0.1, 0.9], size),
                 _part("Shape", "sphere", main, [0, 0.45, 0], [0.65, 0.65, 0.65], size)]
    else:
        parts = [_part("Body", "sphere", main, [0, 0.4, 0], [0.8, 0.8, 0.8], size),
                 _part("Stem", "cylinder", [0.45, 0.3, 0.15], [0, 0.78, 0], [0.06, 0.15, 0.06], size),
                 _part("Leaf", "cone", second, [0.1, 0.85, 0], [0.12, 0.2, 0.12], size)]
    return {"components": [{"class": "MeshView", "fields": {"mesh": name, "label": display_name("models", name)}}],
            "children": parts}


def sparkle_fields():
    """The fields of a book's sparkle object: a sparkle effect just in front
    of the camera."""
    return {"position": [0, -0.03, 0.45], "scale": [0.2, 0.2, 0.2],
            "components": [{"class": "MeshView", "fields": {"shape": "sparkles", "color": [1, 0.85, 0.35]}}]}


# ---------------------------------------------------------------- writing


def generator_options(doc):
    """A generator's command line: --content DIR, the content folder to
    write into (by default the repository's), and --arbook PATH, the program
    whose class registry describes the books (by default the one in the
    default build folder). `doc` is the generator's docstring, whose first
    line describes it."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--content", type=pathlib.Path, default=ROOT / "content",
                        help="content folder to write into")
    parser.add_argument("--arbook", type=pathlib.Path, default=DEFAULT_ARBOOK,
                        help="the arbook program to read the switchboards from")
    return parser.parse_args()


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
