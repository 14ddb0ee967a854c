"""The home button every book scene carries: shared by the scene generators."""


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


def home_tour_lines():
    """Scenario lines that leave a book through its home button."""
    return [
        "",
        "# The home button shows the loading note and goes back to the book selection.",
        "click Navigation/HomeButton",
        "frames 1",
        'expect scene "Selection Scene"',
    ]
