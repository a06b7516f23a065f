-- English texts. This file lives in English.lproj, so it is found only through the language
-- folder that the component "AddLocalisedPackages" mounts ("%l" = "English.lproj").
-- Keys ending in "_WIN" are the platform variants that getText falls back to.
texts = texts or {}

local english = {
    GAME_TITLE = "Boutique",

    -- Number formatting: "_" would stand for an en space.
    DIGIT_GROUPING_SYMBOL = ",",
    FRACTION_SYMBOL = ".",

    ERROR = "Error",
    ERROR_HELP = "If this keeps happening, please update your graphics driver and start the game again.",
    ERROR_NO_DRIVER = "No working graphics driver was found.",
    ERROR_WRONG_DIRECTX = "The graphics system on this computer is older than the game needs.",
    ERROR_NO_HARDWARESUPPORT = "Your graphics card does not support the features the game needs.",
    ERROR_WRONG_DRIVER = "Your graphics driver is too old for this game.",

    -- Tooltips of the shop's settings panel.
    TIP_HINTS = "Show hints while you work",
    TIP_DAY = "Daylight on the floor",
    TIP_DUSK = "Evening light",
    TIP_NIGHT = "Lamps only",
    TIP_SOFTER = "Softer music",
    TIP_LOUDER = "Louder music",
    TIP_WEBSITE = "Opens the boutique's page in your browser",

    -- The shop's profile panel and the dialog that names a new profile.
    PROFILE_NONE = "No profile yet",
    PROFILE_ROOM = "%s, visit %d",
    PROFILE_PLACE = "E%d S%d L%d, up to S%d",
    PROFILE_WALKED = "Walked %.1f m",
    PROFILE_NEW = "New profile",
    PROFILE_NEXT = "Next level",
    NEW_PLAYER_HEADER = "Who is playing?",
    NEW_PLAYER_OK = "OK",
    NEW_PLAYER_CANCEL = "Cancel",

    -- Hints and feed entries the profiles' definitions name (script/progress.lua).
    HINT_FIRST_CUSTOMER = "A customer! Greet her at the door.",
    HINT_FIRST_SALE = "Your first sale: take the coins at the till.",
    HINT_COUNTER = "Orders wait at the counter.",
    FEED_HELLO = "The boutique opened its doors.",
    FEED_SILK = "Silk is on the shelves now.",

    -- The question before the program ends.
    QUIT_HEADER = "Closing time?",
    QUESTION_QUIT = "Do you really want to close the boutique and leave?",
}

for key, text in pairs(english) do
    texts[key] = text
end
