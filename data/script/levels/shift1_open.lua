-- Day 1 in the open shop: "WIN" or "LOSE" ends the day.
levelDesc = playableLevel({ r = 0.85, g = 0.91, b = 0.95 })

-- The clerk idles in her apron with her shadow while her helper walks, facing left; a sale at
-- the counter also pops a bag over it and sets it sparkling.
local function clerk(name, x, parts, animation)
    return { class = "SpriteExt", name = name, defaultSection = "clerk", baseAnimation = "clerk", x = x, y = 700,
             anchor = "bottom",
             init = function(self)
                 self.allowAutoHorizontalFlip = true
                 for _, part in ipairs(parts) do
                     self:setAppearance(part)
                 end
                 self:playAnimation(animation)
             end }
end
table.insert(levelDesc.objects, clerk("clerk", 424, { { "mood", "happy", 8 }, { "outfit", "apron", 4 } },
                                      { "idle", -1, 150 }))
table.insert(levelDesc.objects, clerk("helper", 560, { { "mood", "happy", 8 }, { "dir", "left", 16 } },
                                      { "walk", -1, 120 }))

for _, object in ipairs(levelDesc.objects) do
    if object.name == "counter" then
        object.overheadPosition = { 240, 0 }
        object.overheadFrameTime = 200
        local sell = object.onClick
        object.onClick = function(self)
            sell(self)
            self:createOverhead({ "icon_bag", doPop = "always" })
            self.effect = { effectId = "sparkle", section = "particles", effectPos = { 150, 20 } }
            return true
        end
    end
end
