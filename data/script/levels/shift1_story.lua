-- Day 1's morning: a story told before the open shop (script/game.lua's storyLevel). It moves on
-- by itself after 2 s, or at a click or the skip.
levelDesc = storyLevel(2000)
