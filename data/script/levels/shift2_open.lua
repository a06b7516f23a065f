-- Day 2 in the open shop: "WIN" or "LOSE" ends the day; otherwise it ends when its clock runs
-- out, after a minute.
levelDesc = playableLevel({ r = 0.93, g = 0.88, b = 0.95 })
levelDesc.values = { closeDelay = 60000 }

-- The street in front of the shop (script/parallax/street_level.lua), and in the window a garment
-- design that fills in through its grey mask as the shift runs, darkest first.
local addStreet = QV.loadfile("script/parallax/street_level.lua")
if type(addStreet) == "function" then
    addStreet(levelDesc)
end
-- A plain sprite of the level, not one of its objects.
table.insert(levelDesc.children, {
    class = "ThresholdSprite", name = "design", image = "garment", section = "store", thresholdMask = "design_mask:street",
    x = 1680, y = 420,
    -- The share of the day gone by.
    onTick = function(self)
        self.progress = level.elapsedTimeFraction
    end,
})
