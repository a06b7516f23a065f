-- The scripted animations day 1's open shop may play, by name, in the order the level lists
-- them (an array: the loader appends them to "animationsList" in this order). What each step
-- means is the task system's to read: a delay, or a fade or scale of the piece over a duration.
animationsDesc = {
    -- The shop's bell when a customer comes in.
    { name = "doorBell", steps = { { delay = 200 }, { alpha = 0.5, duration = 300 }, { alpha = 1, duration = 300 } } },
    -- The window display once it is dressed: it swells and settles.
    { name = "displayDressed", steps = { { scale = 1.1, duration = 200 }, { scale = 1, duration = 250 } } },
    -- The sign swings into view when the day begins.
    { name = "signShown", steps = { { alpha = 0, duration = 0 }, { delay = 100 }, { alpha = 1, duration = 400 } } },
}
