"""Where each subject's picture and sound come from.

PICTURE maps a model's code name to a stamp of `tuxpaint-stamps-default`
(a path under /usr/share/tuxpaint/stamps, ".png" left out), to "svg:PATH"
for a drawing of `openclipart-svg` (under /usr/share/openclipart/svg, ".svg"
left out; used where the stamp is too small to show the subject large or
shows another subject), with "~" in
front when the picture is mirrored (a second subject drawn with the nearest
fitting picture of another), or to "shape:KIND" when no stamp shows it and
the tools draw a silhouette of that kind. NEAREST lists the subjects whose
picture is of a related subject. SOUND maps a sound control's subject to the
stamp whose recorded sound (STAMP.ogg) is the animal's own; the others speak
their name. TALK gives each page of the fruits and the vegetables books the
line its speech bubble says (model "Talk<Item>"), a new line at each "\n".
"""

STAMPS = "/usr/share/tuxpaint/stamps"
CLIPART = "/usr/share/openclipart/svg"

PICTURE = {
    # animals
    "AfricanElephant": "svg:animals/mammals/elefante01_architetto_fr_01",
    "IndianElephant": "svg:animals/mammals/elefante02_architetto_fr_01",
    "Bat": "svg:animals/bat_orlando_karam_", "Beagle": "svg:animals/mammals/dogs/beagle_copper_ganson",
    "Camel": "animals/mammals/camel/dromedary", "CaneCorso": "~animals/mammals/dogs/dingo",
    "Cane": "~animals/mammals/dogs/dingo",
    "CapeBuffalo": "animals/mammals/bovines/bull", "Cat": "seasonal/halloween/blackcat",
    "CelticWolfhound": "animals/mammals/dogs/fox", "Celtic": "animals/mammals/dogs/fox",
    "Chick": "seasonal/easter/chick", "ComodoDragon": "animals/lizards/iguana",
    "DomesticPig": "animals/mammals/pig", "DomesticSheep": "animals/mammals/bovines/sheep",
    "GoliathSpider": "svg:animals/bugs/spider", "GreenLizard": "~animals/lizards/iguana",
    "HellenicHound": "~animals/mammals/dogs/fox", "Hellnic": "~animals/mammals/dogs/fox",
    "Horse": "animals/mammals/equines/horse", "Leopard": "animals/mammals/cats/tiger_sumatran",
    "LonghornCattle": "animals/mammals/bovines/cow", "MudPig": "animals/mammals/pig_golden",
    "Penguin": "animals/birds/penguin", "Pug": "~animals/mammals/dogs/dog",
    "Rhinoceros": "animals/mammals/rhino_black", "ScottlandCattle": "animals/mammals/bovines/yak",
    "Tiger": "animals/mammals/cats/tiger", "TucanoBird": "animals/birds/tucan",
    "Zebra": "animals/mammals/equines/zebra", "Lioness": "animals/mammals/cats/lion-2",
    "Lion": "animals/mammals/cats/lion", "Whale": "animals/mammals/aquatic/whale",
    "Giraffe": "animals/mammals/giraffe", "BoxTurtle": "shape:turtle", "SeaTurtle": "~shape:turtle-sea",
    "SnappingTurtle": "shape:turtle-spiky", "Snapping": "shape:turtle-spiky",
    "BrownBear": "animals/mammals/bears/european-bear", "Butterfly": "animals/insects/cartoon/butterfly",
    "Chicken": "svg:animals/birds/gallo_di_profilo_archite_01", "Crab": "animals/fish/lobster", "Crocodile": "shape:crocodile",
    "DeerMale": "animals/mammals/deer/wapiti", "MaleDeer": "animals/mammals/deer/wapiti",
    "Deer": "animals/mammals/deer/doe", "FireSalamander": "shape:salamander",
    "Frog": "animals/amphibians/frog", "Goat": "animals/mammals/bovines/goat",
    "Ibex": "animals/mammals/bovines/mountaingoat", "Octopus": "shape:octopus",
    "PerchFish": "animals/fish/coraltrout", "Pike": "animals/fish/stripedfish",
    "Salmon": "animals/fish/dolphinfish", "Rat": "animals/mammals/rodents/rat",
    "Scorpion": "svg:animals/scorpion-md-v0.1", "YellowFattailScorpion": "~shape:scorpion", "YellowScorpion": "~shape:scorpion",
    "Snail": "animals/insects/cartoon/snail", "SwanGoose": "animals/birds/gander", "Viper": "shape:snake",
    "WhiteShark": "animals/mammals/aquatic/dolphin", "WildBoar": "animals/mammals/wildboar",
    "Boar": "animals/mammals/wildboar", "WildRabbit": "animals/mammals/rodents/rabbit",
    "Wolf": "animals/mammals/dogs/dingo",
    # the alphabet's items
    "Astronaut": "space/spacewalk", "Bee": "animals/insects/bee", "Dino": "animals/dinosaur/cartoon/dinosaurSings",
    "Elephant": "animals/mammals/elephant", "Gorilla": "animals/mammals/apes/gorilla",
    "Helicopter": "shape:helicopter", "Igloo": "shape:igloo", "Joker": "svg:people/card_figure_joker_nic_r",
    "Kite": "shape:kite", "Moon": "space/moon/moon_full", "Nest": "seasonal/easter/chick-in-egg",
    "Owl": "animals/birds/owl", "Queen": "shape:crown", "Rhino": "animals/mammals/rhino_black",
    "Spaceship": "space/apollo_lander", "Turtle": "shape:turtle", "Umbrella": "shape:umbrella",
    "Violin": "hobbies/music/string/violin", "Xylophone": "shape:xylophone", "Yoyo": "shape:yoyo",
    # fruits
    "BlackCurrant": "~food/fruit/cartoon/blueberry", "Blueberry": "food/fruit/cartoon/blueberry",
    "Cherry": "food/fruit/Cherry_Stella", "Coconut": "shape:round", "Apricot": "food/fruit/apricot",
    "Kiwi": "food/fruit/kiwi", "Watermelon": "svg:food/fruit/watermelon_james_kilfige_01",
    "Plum": "svg:food/fruit/la_prugna_architetto_fra_01",
    "Mango": "food/fruit/mango", "Avocado": "food/fruit/avocado", "Orange": "svg:food/fruit/orange_dave_pena_01",
    "Pomegranate": "food/fruit/pomegranate", "Grapes": "food/fruit/grapes",
    "Pineapple": "svg:food/fruit/pineapple", "Grapefruit": "food/fruit/orange_seville", "Papya": "shape:long",
    "Peach": "svg:food/fruit/pesca_architetto_frances_01", "Apple": "svg:food/fruit/another_apple_01", "Strawberry": "svg:food/fruit/strawberry_01",
    "Banana": "svg:food/fruit/bananas_nicu_buculei_01", "Pear": "svg:food/fruit/pera_architetto_francesc_01", "Raspberry": "food/fruit/raspberry",
    "Guava": "food/fruit/apple_granny_smith", "Dates": "~shape:long-smooth", "DragonFruit": "shape:bulb",
    "Lychee": "plants/trees/rambutan", "Fig": "~shape:bulb", "PassionFruit": "~shape:round",
    # vegetables
    "Artichoke": "shape:bulb", "Beetroot": "shape:root", "BitterMelon": "shape:long",
    "Broccoli": "food/vegetables/broccoli", "Cabbage": "food/vegetables/lettuce",
    "Capsicum": "food/vegetables/pepper", "Carrot": "svg:food/vegetables/what_s_up_doc_01", "Cauliflower": "shape:round-bumpy",
    "Celery": "shape:stalks", "ChiliPepper": "svg:food/vegetables/cayennepepperrevisited_d_01", "Corn": "svg:food/vegetables/corn_cob",
    "Cucumber": "~shape:long-smooth", "Eggplant": "food/vegetables/eggplant", "Fennel": "~shape:bulb-smooth",
    "Garlic": "svg:food/vegetables/aglio_architetto_frances_01", "Ginger": "food/spices/ginger", "LadyFinger": "shape:long-pod",
    "Leek": "~shape:stalks", "Mushroom": "svg:plants/mushroom", "Onion": "svg:food/vegetables/onion_joerg_rosenbauer_01",
    "Parsnip": "shape:root-cone", "Potato": "svg:food/breads_and_carbs/potato_nicu_buculei_01", "Pumpkin": "svg:food/zucca_architetto_frances_01",
    "Radicchio": "food/vegetables/redlettuce", "Radish": "svg:food/vegetables/ravanello_architetto_fra_01", "SweetPotato": "food/vegetables/yam",
    "Tomato": "svg:food/pomodori_architetto_fran_01", "Turnip": "~shape:root-cone-small", "Zucchini": "food/vegetables/pattypan_squash",
    # the produce books' character and its speech
    "Boy": "shape:boy",
    # the first-edition book's decoration
    "Pinwheel": "shape:pinwheel",
    # the animals books' instructions page: point the camera
    "PhotoCamera": "hobbies/camera_35mm",
}

# Subjects shown by the picture of a related one (listed in the docs).
NEAREST = {
    "CaneCorso", "Cane", "CapeBuffalo", "CelticWolfhound", "Celtic", "ComodoDragon",
    "GreenLizard", "HellenicHound", "Hellnic", "Leopard", "LonghornCattle", "Pug", "ScottlandCattle",
    "Crab", "PerchFish", "Pike", "Salmon", "WhiteShark", "Wolf", "Nest", "BlackCurrant",
    "Grapefruit", "Guava", "Lychee", "Cabbage", "Zucchini", "SwanGoose", "Ibex",
}

# Sound control subject -> stamp whose recording is that animal's sound.
SOUND = {
    "Elephant": "animals/mammals/elephant", "Bat": "svg:animals/bat_orlando_karam_",
    "Bear": "animals/mammals/bears/bear", "Camel": "animals/mammals/camel/dromedary",
    "Cat": "seasonal/halloween/blackcat", "Dog": "animals/mammals/dogs/dog", "Lion": "animals/mammals/cats/lion",
    "Lioness": "animals/mammals/cats/lion", "Penguin": "animals/birds/penguin", "Pig": "animals/mammals/pig",
    "Tiger": "animals/mammals/cats/tiger", "Whale": "animals/mammals/aquatic/whale",
    "Zebra": "animals/mammals/equines/zebra", "Cattle": "animals/mammals/bovines/bull",
    "Cow": "animals/mammals/bovines/cow", "Goat": "animals/mammals/bovines/goat",
    "Sheep": "animals/mammals/bovines/sheep", "Rat": "animals/mammals/rodents/mouse",
    "Chicken": "svg:animals/birds/gallo_di_profilo_archite_01", "Horse": "animals/mammals/equines/horse", "Giraffe": "animals/mammals/giraffe",
    "Deer": "animals/mammals/deer/deer", "Beagle": "svg:animals/mammals/dogs/beagle_copper_ganson",
    "CelticWolfhound": "animals/mammals/dogs/dog", "CaneCorso": "animals/mammals/dogs/dog",
    "Frog": "animals/amphibians/frog", "Ibex": "animals/mammals/bovines/mountaingoat",
    "SwanGoose": "animals/birds/gander", "TucanoBird": "animals/birds/tucan",
    "WildRabbit": "animals/mammals/rodents/rabbit",
}

# The shapes' colours (main, second), 0 to 255.
SHAPE_COLOURS = {
    "BoxTurtle": ((120, 90, 50), (90, 140, 60)), "SeaTurtle": ((70, 130, 90), (160, 190, 120)),
    "SnappingTurtle": ((80, 80, 60), (130, 120, 80)), "Snapping": ((80, 80, 60), (130, 120, 80)),
    "Turtle": ((80, 150, 70), (150, 110, 60)), "Crocodile": ((70, 110, 50), (200, 200, 130)),
    "FireSalamander": ((25, 25, 25), (250, 200, 20)), "Octopus": ((220, 90, 130), (255, 190, 200)),
    "Scorpion": ((70, 50, 35), (150, 110, 50)), "YellowFattailScorpion": ((220, 190, 70), (140, 110, 40)),
    "YellowScorpion": ((220, 190, 70), (140, 110, 40)), "Viper": ((120, 110, 60), (50, 45, 25)),
    "Helicopter": ((230, 50, 50), (70, 70, 80)), "Igloo": ((235, 245, 255), (150, 200, 250)),
    "Kite": ((255, 80, 100), (50, 150, 255)), "Queen": ((250, 210, 40), (220, 40, 80)),
    "Umbrella": ((240, 50, 80), (80, 60, 50)), "Xylophone": ((230, 80, 130), (80, 180, 230)),
    "Yoyo": ((50, 130, 255), (255, 230, 50)), "Coconut": ((120, 80, 45), (250, 250, 240)),
    "Watermelon": ((50, 150, 60), (240, 60, 80)), "Papya": ((255, 150, 50), (100, 180, 60)),
    "Dates": ((115, 60, 30), (180, 120, 60)), "DragonFruit": ((240, 60, 140), (120, 200, 80)),
    "Fig": ((100, 50, 90), (190, 80, 90)), "PassionFruit": ((100, 40, 90), (250, 200, 50)),
    "Artichoke": ((110, 150, 90), (130, 90, 130)), "Beetroot": ((140, 15, 60), (80, 150, 50)),
    "BitterMelon": ((100, 180, 60), (60, 130, 40)), "Cauliflower": ((248, 242, 215), (100, 180, 80)),
    "Celery": ((140, 200, 90), (190, 230, 130)), "Cucumber": ((50, 125, 40), (180, 230, 130)),
    "Fennel": ((215, 240, 190), (100, 180, 80)), "LadyFinger": ((100, 180, 60), (70, 140, 50)),
    "Leek": ((230, 240, 200), (70, 150, 60)), "Parsnip": ((240, 230, 190), (100, 160, 80)),
    "Radish": ((230, 50, 90), (80, 165, 50)), "Turnip": ((240, 230, 240), (150, 60, 140)),
    "Boy": ((60, 110, 220), (250, 200, 160)), "Talk": ((255, 255, 255), (40, 40, 40)),
}

# What the character says about each fruit and vegetable, on its page's
# speech bubble: short enough to read at a glance, two lines at most.
TALK = {
    # fruits
    "BlackCurrant": "Tangy!", "Blueberry": "So blue!", "Cherry": "Two\ncherries!", "Coconut": "Crack it\nopen!",
    "Apricot": "Soft and\nsweet!", "Kiwi": "Fuzzy!", "Watermelon": "So juicy!", "Plum": "Purple\nplum!",
    "Mango": "Mmm,\nmango!", "Avocado": "Creamy!", "Orange": "Peel me!", "Pomegranate": "Red\nseeds!",
    "Grapes": "A bunch!", "Pineapple": "Spiky\ntop!", "Grapefruit": "Sour!", "Papya": "Orange\ninside!",
    "Peach": "Fuzzy\npeach!", "Apple": "Crunch!", "Strawberry": "Sweet\nberry!", "Banana": "Peel it!",
    "Pear": "Juicy\npear!", "Raspberry": "Berry\nnice!", "Guava": "Sweet\nguava!", "Dates": "Sticky\nsweet!",
    "DragonFruit": "Pink and\nspotty!", "Lychee": "Bumpy!", "Fig": "Soft\ninside!", "PassionFruit": "Seeds\ninside!",
    # vegetables
    "Artichoke": "Leafy!", "Beetroot": "Deep red!", "BitterMelon": "Bumpy!", "Broccoli": "Little\ntrees!",
    "Cabbage": "Leaf on\nleaf!", "Capsicum": "Crunchy!", "Carrot": "Crunch!", "Cauliflower": "White\ntrees!",
    "Celery": "Snap!", "ChiliPepper": "Hot hot!", "Corn": "Yellow\ncorn!", "Cucumber": "Cool!",
    "Eggplant": "Purple!", "Fennel": "Crisp!", "Garlic": "Strong!", "Ginger": "Spicy!",
    "LadyFinger": "Green\npods!", "Leek": "Tall and\ngreen!", "Mushroom": "Little\nhat!", "Onion": "Layers!",
    "Parsnip": "Sweet\nroot!", "Potato": "Mash me!", "Pumpkin": "Round\nand big!", "Radicchio": "Red\nleaves!",
    "Radish": "Peppery!", "SweetPotato": "Sweet!", "Tomato": "Red and\nround!", "Turnip": "Round\nroot!",
    "Zucchini": "Green!",
}
