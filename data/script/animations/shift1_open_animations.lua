-- The scripted animations day 1's open shop may play, by name, in the order the level lists
-- them (an array: the loader appends them to "animationsList" in this order). What each step
-- means is the task system's to read: a delay, or a fade or scale of the piece over a duration.
-- Scenes given by "lanes" of tasks are built by script/animations/story.lua; nothing plays the
-- small effects given by "steps" yet.
animationsDesc = {
    -- The shop's bell when a customer comes in.
    { name = "doorBell", steps = { { delay = 200 }, { alpha = 0.5, duration = 300 }, { alpha = 1, duration = 300 } } },
    -- The window display once it is dressed: it swells and settles.
    { name = "displayDressed", steps = { { scale = 1.1, duration = 200 }, { scale = 1, duration = 250 } } },
    -- The sign swings into view when the day begins.
    { name = "signShown", steps = { { alpha = 0, duration = 0 }, { delay = 100 }, { alpha = 1, duration = 400 } } },
    -- The closing story, once the day is scored (script/levels/shift1_open.lua's post-shift
    -- animation, built by script/animations/story.lua): it waits until no one works any more,
    -- then the hero walks over to the clerk, who waves twice, and everyone is sent out once more.
    { name = "closing", exclusive = true, actors = { "hero", "clerk" }, lanes = {
        {
            { class = "WalkToTask", name = "toClerk", actor = "hero", target = { 1040, 1376 },
              playDefaultOnFinish = true, directionOnFinish = "left" },
            { class = "ExitAllCharactersTask", name = "everyoneOut" },
        },
        {
            { class = "PlayAnimationTask", name = "goodbye", actor = "clerk", animation = "wave", cycles = 2,
              frameTime = 200, whenFinished = "default", wait = true, playDuringStory = true },
        },
    } },
}
