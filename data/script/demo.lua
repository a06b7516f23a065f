-- script/demo.lua: the shop, the demo's second scene (script/scenes.lua), built the first time it
-- shows: the boutique's floor, a counter turned a little, the outline of a rack, a swaying group
-- that tints the garments hanging in it, and the images of the resource list (script/resources.lua
-- runs this script once they can load): a rug, a shirt cut out by its alpha companion, and the
-- shop sign showing one frame of its sheet. Animations from description tables: a lamp stepping
-- through its frames, a spotlight that waits and fades, and a parcel going round the floor; a
-- sign in the demo font whose letters change colour, and step tables once the shop is active.
function buildShop(shop)
    local floor = shop:newChild({
        class = "Sprite", name = "floor", width = 1024, height = 768,
        draw = "color", color = { r = 0.96, g = 0.90, b = 0.82 },
    })
    -- Below the scene's own layers, so that the dialogs opened in the shop draw over it.
    floor:sendToBack()

    -- A JPEG, sized by its own pixels.
    floor:newChild({ class = "Sprite", name = "rug", x = 60, y = 400, image = "rug", section = "shop" })

    floor:newChild({
        class = "Sprite", name = "counter", x = 512, y = 560, width = 360, height = 90,
        anchor = "center", rotation = -4, draw = "color", color = { r = 0.55, g = 0.27, b = 0.07 },
    })

    floor:newChild({
        class = "Sprite", name = "rack", x = 100, y = 120, width = 300, height = 240,
        draw = "lines", color = { r = 0.2, g = 0.2, b = 0.2 },
    })

    -- The rack's garments come from one description and its "children". The group draws nothing
    -- itself (no image); its colour reaches every garment below it. It sways along the rail by its
    -- "onTick" and is brought in front of the sprites added after it.
    local garmentList = {}
    for i = 0, 3 do
        garmentList[#garmentList + 1] = {
            class = "Sprite", name = "garment" .. i, x = i * 65, width = 50, height = 170, draw = "color",
        }
    end
    local swayMs = 0
    local garments = floor:newChild({
        class = "Sprite", name = "garments", x = 130, y = 150, colorChildren = true,
        color = { r = 1, g = 0.5, b = 0.7 },
        children = garmentList,
        onTick = function(self, dt)
            swayMs = (swayMs + dt) % 4000
            self.x = 130 + 12 * math.sin(swayMs / 4000 * 2 * math.pi)
        end,
    })

    -- An RGB picture whose alpha comes from images/garment_.png: only the shirt shows.
    floor:newChild({ class = "Sprite", name = "shirt", x = 440, y = 190, image = "garment", section = "shop" })

    -- One of the sheet's four frames (counted from 0).
    floor:newChild({ class = "Sprite", name = "sign", x = 620, y = 210, image = "sign:shop", currentFrame = 2 })

    -- Sound: the chime rings on as a named loop, and a sound node at the counter blips once. Both
    -- need the sound manager, made before the resource manager in script/Application.lua.
    QV.loopSound("chime")
    local counterBlip = floor:newChild({ class = "SoundNode", name = "counterBlip", sound = "blip", x = 512, y = 560 })
    counterBlip:play(false)

    -- A looped video beside the counter (written at build time into videos/), its sound the music
    -- stream, which starts with it and stops with it.
    local showcase = floor:newChild({ class = "TheoraVideo", name = "showcase", x = 640, y = 640, file = "videos/showcase.ogv" })
    showcase.looped = true
    showcase.customStream = "music"
    showcase:play()

    -- Animations: modifiers described by tables and added to the application's animation tree.
    local animations = QV.animTree

    -- The lamp steps through the four frames of its sheet, one every 250 ms, for ever.
    local lamp = floor:newChild({ class = "Sprite", name = "lamp", x = 940, y = 40, image = "lamp:shop" })
    animations:add({ class = "ModifierFrame", client = lamp, frameTime = 250, loopCount = -1 })

    -- A spotlight that, once the shop is active, waits half a second, then fades from full to a
    -- quarter over two seconds (animateShop below).
    local spotlight = floor:newChild({
        class = "Sprite", name = "spotlight", x = 860, y = 150, width = 80, height = 80,
        draw = "color", color = { r = 0.16, g = 0.18, b = 0.26 },
    })

    -- A parcel that goes round a rectangle of the floor, 300 pixels a second, driven by a plain
    -- modifier's "onTick".
    local parcel = floor:newChild({
        class = "Sprite", name = "parcel", x = 700, y = 300, width = 24, height = 24, anchor = "center",
        draw = "color", color = { r = 0.80, g = 0.52, b = 0.25 },
    })
    local corners = { { 700, 300 }, { 980, 300 }, { 980, 440 }, { 700, 440 } }
    local travelled = 0
    animations:add({
        class = "Modifier", name = "parcelRound", client = parcel,
        onTick = function(self, dt)
            travelled = travelled + dt * 0.3
            local distance = travelled
            for i = 1, 4 do
                local a, b = corners[i], corners[i % 4 + 1]
                local length = math.abs(b[1] - a[1]) + math.abs(b[2] - a[2])
                if distance <= length then
                    local t = distance / length
                    parcel.x = a[1] + (b[1] - a[1]) * t
                    parcel.y = a[2] + (b[2] - a[2]) * t
                    return
                end
                distance = distance - length
            end
            travelled = distance
        end,
    })

    -- A hat box that the shop animates by step tables once it is active (animateShop below).
    local hatBox = floor:newChild({
        class = "Sprite", name = "hatBox", x = 780, y = 620, width = 40, height = 30, anchor = "center",
        draw = "color", color = { r = 0.55, g = 0.35, b = 0.65 },
    })

    -- The shop's sign in the demo font: gold letters over the font's dark outline; and a notice
    -- whose letters change colour (animateShop below).
    floor:newChild({
        class = "Label", name = "openSign", font = "demoFont", x = 470, y = 450, text = "OPEN ALL DAY",
        textSize = 36, color0 = { r = 0.91, g = 0.77, b = 0.42 },
    })
    floor:newChild({
        class = "Label", name = "notice", font = "demoFont", x = 440, y = 110, text = "NEW IN: HATS",
        textSize = 27, color0 = { r = 0.94, g = 0.50, b = 0.50 },
    })

    -- Drawn last of all: in front of everything the floor holds.
    garments:bringToFront()
    shopParts = { floor = floor, hatBox = hatBox, notice = floor:getChild("notice"), spotlight = spotlight }
end

-- Step tables, one animation per node in the active shop's animation root: the hat box goes round
-- a path, blinks twice, turns a full circle by degrees and fades to half and back; the notice's
-- letters change colour and back.
function animateShop()
    local wait = QV.animTree:add({ class = "ModifierDelay", name = "spotlightWait", duration = 500 })
    wait:atEnd({ class = "ModifierAlpha", client = shopParts.spotlight, startAlpha = 1, alpha = 0.25, duration = 2000 })

    local box = shopParts.hatBox
    box:beginAnimation()
    box:addSequentialAnimation(1, { path = { { 780, 620 }, { 940, 620 }, { 940, 700 }, { 780, 700 } },
                                    closed = true, duration = 3000 })
    box:addSequentialAnimation(2, { blink = { loops = 2, fadeIn = 150, fadeOut = 150 } })
    box:addSequentialAnimation(3, { dRotation = 360, duration = 800 })
    box:addSequentialAnimation(4, { alpha = 0.5, duration = 400 })
    box:addSequentialAnimation(5, { alpha = 1, duration = 400 })

    local notice = shopParts.notice
    notice:beginAnimation()
    notice:addSequentialAnimation(1, { layerColor = { r = 0.98, g = 0.85, b = 0.55 }, layer = 0, duration = 1500 })
    notice:addSequentialAnimation(2, { layerColor = { r = 0.94, g = 0.50, b = 0.50 }, layer = 0, duration = 1500 })
end
