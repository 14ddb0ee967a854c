"""Parts every book scene carries, shared by the scene generators: the home
button and the cue sounds that mark a page found and lost."""

CUES = "Cues"


def home_objects():
    """A root object "Navigation" with `Home` and its button.

    The button calls `Home.home`, which shows "Navigation/Loading" and
    switches to the book selection.
    """
    return {
        "name": "Navigation",
        "components": [{"class": "Home", "fields": {"Loading": "Navigation/Loading"}}],
        "children": [
            {"name": "HomeButton", "components": [
                {"class": "Button", "fields": {"clicked": [
                    {"object": "Navigation", "class": "Home", "handler": "home"}]}}]},
            {"name": "Loading", "active": False, "components": [
                {"class": "TextLabel", "fields": {"text": "Loading..."}}]},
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
    found = {"object": CUES, "class": "AudioController", "handler": "TrackingFound"}
    lost = {"object": CUES, "class": "AudioController", "handler": "TrackingLost"}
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
