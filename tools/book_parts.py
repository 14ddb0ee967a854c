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
# button between them, and a model's info card at the top beside the home
# button and other cards across the top under it (clear of the page held
# below, its model and the name printed across its foot);
# menus and loading messages sit in the middle.

def place(anchor, position, size):
    """The layout fields of a control: `anchor`, its offset `position` (x
    right, y up) and its `size` (width, height)."""
    return {"anchor": anchor, "position": [position[0], position[1], 0], "size": [size[0], size[1], 0]}


CORNER_BUTTON = (300, 120)
TOP_LEFT = place("topLeft", (40, -40), CORNER_BUTTON)
BOTTOM_LEFT = place("bottomLeft", (40, 40), CORNER_BUTTON)
BOTTOM_RIGHT = place("bottomRight", (-40, 40), CORNER_BUTTON)
BOTTOM_MIDDLE = place("bottom", (0, 40), CORNER_BUTTON)
# An animal's info card: in the home button's row, to its right.
MODEL_CARD = place("topRight", (-40, -40), (660, 120))
# A card of more words (a book-wide page's, a letter's panel): across the
# top, under the home button.
TOP_CARD = place("top", (0, -190), (1000, 170))
MESSAGE = place("center", (0, 0), (900, 160))


def top_row(count, index):
    """The place of button `index` of a row of `count` along the top, under
    the home button: at most three to a row (more go on a second row under
    it), each as wide as its row allows across 1000 units, at most 460, so
    that the names on them stay large enough to read."""
    per_row, gap, height = 3, 15, 110
    row, column = divmod(index, per_row)
    in_row = min(per_row, count - row * per_row)
    width = min(460, (1000 - (in_row - 1) * gap) / in_row)
    return place("top", ((column - (in_row - 1) / 2) * (width + gap), -200 - row * (height + gap)), (width, height))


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
    at the top of the screen, beside the home button."""
    return hidden(name, components=[label(display_name("models", model), **MODEL_CARD)])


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


# What dims the scene behind a loading card (the menu's loading screen has
# the same).
LOADING_SHADE = {"class": "ScreenShade", "fields": {"opacity": 0.7}}


def home_objects():
    """A root object "Navigation" with `Home` and its button.

    The button calls `Home.home`, which shows "Navigation/Loading" and
    switches to the book selection: a card in the middle of the screen over
    a shade that dims the scene behind it, as the menu's loading screen does.
    """
    return {
        "name": "Navigation",
        "components": [{"class": "Home", "fields": {"Loading": "Navigation/Loading"}}],
        "children": [
            button("HomeButton", call("Navigation", "Home", "home"), layout=TOP_LEFT, text=button_text("Home")),
            hidden("Loading", components=[LOADING_SHADE, label("Loading...", **MESSAGE)]),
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


def model_file(name):
    """The content folder's model of `name`: a cut-out of its picture, or
    the glyph "Letter<L>" (tools/content_art/make_book_art.py writes them)."""
    return f"models/{name}.gltf"


def model_view(name, label=None):
    """A MeshView drawing the model of `name` as it is (white: the model's
    own colours), captioned with `label` when one is given."""
    fields = {"mesh": model_file(name), "color": [1, 1, 1]}
    if label:
        fields["label"] = label
    return {"class": "MeshView", "fields": fields}


# Content under a page anchor is in units of the page's width (the tracker
# scales the anchor by the page's size). A model is half as high as its page
# is wide, and leans back from the page like a pop-up, its picture turned to
# a reader who holds the page before them.
MODEL_HEIGHT = 0.5
POP_UP = [60, 0, 0]


def model_look(name, height=MODEL_HEIGHT, at=(0, 0, 0), caption=True, rotation=POP_UP):
    """The objects fields that draw the model of `name` standing on the
    object's origin, `height` high in the object's units (the models are 1
    high), as a child "Look" placed `at` and turned by `rotation`; with
    `caption`, the object is captioned with the model's display name."""
    child = {"name": "Look", "position": list(at), "rotation": list(rotation), "scale": [height, height, height],
             "components": [model_view(name)]}
    components = [{"class": "MeshView", "fields": {"label": display_name("models", name)}}] if caption else []
    return {"components": components, "children": [child]}


# What the animals books' two book-wide pages show: the cover three of the
# animals its picture shows, standing together; the instructions page a
# camera and a penguin; each with a card that says what to do. (name, x, z,
# height) in the page's units, as model_look places a model: +z is the
# page's top, away from the reader.
BOOK_WIDE = {
    "KidsCover": ([("Giraffe", -0.24, 0.2, 0.48), ("Elephant", 0.2, 0.15, 0.34), ("Lion", 0.0, -0.25, 0.22)],
                  "Hello! Turn the page and point the camera at an animal."),
    "Instruction": ([("PhotoCamera", -0.2, 0.3, 0.2), ("Penguin", 0.24, 0.22, 0.34)],
                    "Hold the phone over a page: its animal pops up!"),
}


def book_wide_look(content):
    """The fields of a book-wide page's content (`KidsCover`, `Instruction`):
    its models, uncaptioned, and its card across the top of the screen."""
    figures, text = BOOK_WIDE[content]
    children = [{"name": name, "position": [x, 0, z], "rotation": list(POP_UP), "scale": [h, h, h],
                 "components": [model_view(name)]} for name, x, z, h in figures]
    children.append({"name": "Card", "components": [label(text, **TOP_CARD)]})
    return {"children": children}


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
