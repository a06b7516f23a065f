-- The Lua sprite workload: SPRITES textured 32 x 32 sprites from one image (img/tile.png,
-- written by make_tile.py), each moved every frame by Lua, FRAMES frames, no frame pacing
-- ("maxFps" above 1000 gives a frame period of 0) and no vertical sync (the renderer's swap
-- interval is 0). "vertices" is raised so that 10,000 quads fit in one frame's buffers.
return {
  { name = "Application", gameId = "Sprites Bench", language = "English" },
  { name = "Lua", files = { { file = "script/texts.lua" } } },
  { name = "GameTree" },
  { name = "AnimTree" },
  { name = "TaskManager", maxFps = 100000 },
  { name = "GameWindow", width = 1024, height = 768, fullScreen = false },
  { name = "Renderer", vertices = 65535 },
  { name = "ResourceManager", file = "script/resources.lua" },
  { name = "Lua", files = { { file = "script/sprites.lua" } } },
}
