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
    HINT_DELIVER_TO_CUSTOMER = "Bring this customer her order.",
    HINT_MAKE_INGREDIENT = "Take this for the order.",
    HINT_MAKE_COMPOUND_INGREDIENT = "Put the pieces together, this one next.",
    HINT_RESTOCK = "This is empty: restock it here.",
    FEED_HELLO = "The boutique opened its doors.",
    FEED_SILK = "Silk is on the shelves now.",

    -- The question before the program ends.
    QUIT_HEADER = "Closing time?",
    QUESTION_QUIT = "Do you really want to close the boutique and leave?",

    -- The start screen, the day browser and the side menu with its questions.
    START_PLAY = "PLAY",
    START_SHOWCASE = "SHOWCASE",
    START_SUBTITLE = "A day in a little clothes shop",
    DAYS_HEADER = "Pick a day",
    DAY = "Day %d",
    MENU = "MENU",
    MENU_MAIN = "Title screen",
    MENU_CREDITS = "Credits",
    MENU_LIKE = "Our page",
    MENU_EXIT = "Quit",
    MENU_EXIT_HEADER = "Quit",
    MENU_DAYS = "Days",
    MENU_DAYS_HEADER = "Days",
    MENU_TRYAGAIN = "Try again",
    MENU_TRYAGAIN_HEADER = "Try again",
    RETRY_LEVEL = "Start this day again from its first customer?",
    RETRY_LEVEL_HEADER = "Try again?",
    GOTO_MAP = "Leave this day and go back to the days?",
    GOTO_MAP_HEADER = "Back to the days?",

    -- The levels of the demo days.
    LEVEL_STORY = "Morning. The shutters go up, the first customers are on their way...",
    LEVEL_OPEN = "The shop is open. Did the day go well?",
    LEVEL_WIN = "WIN",
    LEVEL_LOSE = "LOSE",

    -- The end of a day.
    DIALOG_SCORE_HEADER = "Closing time",
    DIALOG_SCORE_REPLAY = "Play again",
    DIALOG_SCORE_RETRY = "Try again",
    DIALOG_SCORE_CONTINUE = "Continue",
    DIALOG_SCORE_TIP_WIN_LEVEL_1_1 = "A fine first day!",
    DIALOG_SCORE_TIP_WIN_LEVEL_1_2 = "The regulars are coming back.",
    DIALOG_SCORE_TIP_WIN_LEVEL_1_3 = "Word of the shop is getting round.",
    DIALOG_SCORE_TIP_WIN_LEVEL_1_4 = "The best week the shop has had.",
    DIALOG_SCORE_TIP_FAIL1 = "Greet customers quickly: they do not wait for long.",
    DIALOG_SCORE_TIP_FAIL2 = "Take the coins as soon as a customer is at the till.",
    DIALOG_SCORE_TIP_FAIL3 = "Keep the fitting rooms free.",
    DIALOG_SCORE_TIP_FAIL4 = "Fetch two things in one walk when you can.",
    DIALOG_SCORE_TIP_FAIL5 = "Sew the orders that wait longest first.",
    DIALOG_SCORE_TIP_FAIL6 = "A happy customer pays more.",
    DIALOG_SCORE_TIP_FAIL7 = "Watch the hearts above the customers' heads.",
    DIALOG_SCORE_TIP_FAIL8 = "Customers of one colour in a row earn a bonus.",
    DIALOG_SCORE_TIP_FAIL9 = "Deliver the garment before its customer leaves.",
    DIALOG_SCORE_TIP_FAIL10 = "Upgrades pay for themselves.",
    DIALOG_SCORE_TIP_FAIL11 = "Plan your walks: the shop floor is long.",
    DIALOG_SCORE_TIP_FAIL12 = "Try again: every day can be won.",

    -- The credits roll.
    CREDITS_HEADER = "Credits",
    CREDITS0 = "Made by",
    CREDITS0_0 = "The boutique's own team",
    CREDITS1 = "Art and sounds",
    CREDITS1_0 = "Drawn and played by our tools",
    CREDITS2 = "Thank you for playing!",
}

for key, text in pairs(english) do
    texts[key] = text
end
