-- script/particles.lua: particles over the shop. A dark panel in the top right corner holds a title
-- with a sparkle looping beside it and a "CELEBRATE" button; a trail of puffs follows the pointer
-- over the whole scene. The button adds a one-shot celebration that removes itself once its
-- confetti has gone, and a particle step in a sequence adds a second one a moment later. The
-- particle files are written by the build into data/particles/ (tools/particles/).
-- startParticleDemo(scene) opens the panel and starts the trail, once.

local font = "demoFont"
local white = { r = 1, g = 1, b = 1 }

-- Celebrations made so far (the display test counts them).
celebrations = 0

function celebrate(panel)
    celebrations = celebrations + 1
    local burst = panel:newChild({ class = "ParticleEffect", name = "celebration", x = 90, y = 40,
                                   library = "celebration", section = "particles", play = true })
    burst.removeWhenFinished = true
    -- The second burst comes from an animation step, after a short wait.
    panel:beginAnimation()
    panel:addSequentialAnimation(1, { delay = 400 })
    panel:addSequentialAnimation(2, { particle = "celebration", section = "particles", ex = 60, ey = 50 })
end

dialogs.particlesDemo = {
    class = "Dialog", name = "particlesDemo", x = 700, y = 24, width = 300, height = 130, coverColor = 0,
    modal = false,
    components = {
        { class = "Sprite", name = "particlesPanel", width = 300, height = 130, draw = "color",
          color = { r = 0.12, g = 0.13, b = 0.22 } },
        { class = "Label", name = "particlesTitle", font = font, x = 20, y = 44, text = "PARTICLES", color0 = white },
        -- Far enough inside the panel that its sparks never leave it.
        { class = "ParticleEffect", name = "sparkle", x = 240, y = 62, library = "sparkle", section = "particles",
          loop = true },
        { class = "Button", name = "celebrate", x = 20, y = 82, image = "button", section = "ui",
          label = { font = font, text = "CELEBRATE", color0 = white },
          onClick = function()
              celebrate(scene:getChild("particlesDemo"))
          end },
    },
}

function startParticleDemo(shop)
    if not shop:getChild("particlesDemo") then
        shop:openDialog(shop:createDialog("particlesDemo"))
    end
    if not shop:getChild("pointerTrail") then
        -- Tinted blue, so that its sparks stay clear of the light tooltip and panel colours.
        local trail = shop:newChild({ class = "ParticleEffect", name = "pointerTrail", library = "trail",
                                      section = "particles", loop = true, neverIdle = true,
                                      color = { r = 0.3, g = 0.5, b = 1 } })
        -- Its own per-frame update replaces the native one, which it calls after moving the point.
        trail.onTick = function(self, dt)
            if QV.getMouseCursorPos then
                local at = QV.getMouseCursorPos()
                self:setEmitterPosition(at.x, at.y)
            end
            self:tick(dt)
        end
    end
end
