-- Start-up to a working renderer: the game's own order up to its renderer (window, hardware
-- check, renderer) without the game's scripts, profiles and settings, then a script that quits
-- at once. Timed from the outside, the whole process from its start to its end.
return {
  { name = "Application", gameId = "Startup Bench", language = "English" },
  { name = "GameTree" },
  { name = "Lua", files = { { file = "script/texts.lua" } } },
  { name = "AnimTree" },
  { name = "TaskManager", maxFps = 60 },
  { name = "GameWindow", width = 1024, height = 768, fullScreen = false },
  { name = "HardwareCheck" },
  { name = "Renderer" },
  { name = "Lua", files = { { file = "script/quit.lua" } } },
}
