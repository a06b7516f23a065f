-- script/demo.lua: the demo's first picture, drawn with plain sprites until images arrive: the
-- boutique's floor, a counter turned a little, the outline of a rack, and a group that tints the
-- garments hanging in it.
local floor = gameTree:newChild({
    class = "Sprite", name = "floor", width = 1024, height = 768,
    draw = "color", color = { r = 0.96, g = 0.90, b = 0.82 },
})

floor:newChild({
    class = "Sprite", name = "counter", x = 512, y = 560, width = 360, height = 90,
    anchor = "center", rotation = -4, draw = "color", color = { r = 0.55, g = 0.27, b = 0.07 },
})

floor:newChild({
    class = "Sprite", name = "rack", x = 100, y = 120, width = 300, height = 240,
    draw = "lines", color = { r = 0.2, g = 0.2, b = 0.2 },
})

-- Draws nothing itself (no image); its colour reaches every garment below it.
local garments = floor:newChild({
    class = "Sprite", name = "garments", x = 130, y = 150, colorChildren = true,
    color = { r = 1, g = 0.5, b = 0.7 },
})
for i = 0, 3 do
    garments:newChild({ class = "Sprite", name = "garment" .. i, x = i * 65, width = 50, height = 170, draw = "color" })
end
