-- script/devtools.lua: developer settings, listed as onlyDev in script/Application.lua, so the
-- shipped program skips it.
-- Pads every text by about 40 % with made-up words, to find layouts that break when a
-- translation runs longer than the English.
PADDED_TEXT = true
