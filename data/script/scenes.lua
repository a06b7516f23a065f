-- script/scenes.lua: the showcase of the engine's parts, as description tables, which the start
-- screen's "SHOWCASE" button opens (script/game.lua holds the game's own scenes). "welcome" shows
-- a title in the demo font, the files of the script folder and the "welcome" dialog (with a button
-- that asks whether to quit), opened centred over a dimmed cover. It stays until its "ENTER"
-- closes it; the shop follows through the fade to black ("fade"), whose loading label counts dots
-- while the screen is black. The shop's picture is script/demo.lua's; its settings panel is the
-- dialog "settings" below, which the game's scenes also open on request. The shop's "BACK" (or
-- Escape) leads back to the game's title screen. Both scenes serve one visit: hidden, they leave
-- the scene manager, and the next visit makes them anew.

local font = "demoFont"

scenes.welcome = {
    class = "Scene",
    children = {
        { class = "Sprite", name = "backdrop", width = 1024, height = 768, draw = "color",
          color = { r = 0.20, g = 0.24, b = 0.36 } },
        { class = "Label", name = "title", font = font, x = 512, y = 90, anchor = "center", text = "BOUTIQUE",
          textSize = 54, color0 = { r = 0.91, g = 0.77, b = 0.42 } },
        -- What the program finds in the script folder, listed from the disk.
        { class = "Label", name = "scriptFiles", font = font, x = 24, y = 700, maxWidth = 976, wrapStyle = "word",
          text = "", color0 = { r = 0.80, g = 0.84, b = 0.92 } },
    },
    onActivate = function(self)
        if QV.getShiftFiles then
            self:getChild("scriptFiles").text = "Scripts: " .. table.concat(QV.getShiftFiles("", "script"), "  ")
        end
        self:openDialog(self:createDialog("welcome"))
    end,
    onHide = function(self)
        QV.removeScene(self)
    end,
}

-- The fade to black; its loading label ("LOADING_LABEL") shows the dots while the screen is black.
scenes.fade = {
    class = "FadeBlackTransition", time = 600, showDelay = 200, showTime = 800,
    children = {
        { class = "Label", name = "LOADING_LABEL", font = font, x = 512, y = 384, anchor = "center",
          text = "Opening the shop", textSize = 27 },
    },
}

-- Back to the game's title screen, through the game's own fade.
local function backToTitle()
    if enterScene then
        enterScene("start", "defaultTransition")
    end
end

scenes.shop = {
    class = "Scene",
    components = {
        -- Below the dialogs, which take no input from it: none of them is modal.
        { class = "Button", name = "back", x = 884, y = 716, image = "button", section = "ui", fireKey = { "#1b" },
          label = { font = font, text = "BACK", color0 = { r = 1, g = 1, b = 1 } }, onClick = backToTitle },
    },
    onShow = function(self)
        if not shopParts then
            buildShop(self)
        end
    end,
    onActivate = function(self)
        shopActive = true
        animateShop()
        if showPainterDialogs then
            showPainterDialogs(self)
        end
        if startParticleDemo then
            startParticleDemo(self)
        end
        -- Opened last: a dialog hides the tooltips of everything searched before it, so the
        -- panel's tooltips need it on top.
        if not self:getChild("settingsPanel") then
            self:openDialog(self:createDialog("settings"))
        end
    end,
    onDeactivate = function()
        QV.stopLoop("chime")
        shopActive = false
    end,
    onHide = function(self)
        shopParts = nil
        QV.removeScene(self)
    end,
}

-- A panel with a wrapped paragraph, a line cut short with an ellipsis, a counter that a plain
-- modifier counts up, a name field in a nine-slice frame, a list that scrolls, and a button.
dialogs.welcome = {
    class = "Dialog", width = 560, height = 320, coverColor = 0x99000000, centerOnScreen = true,
    components = {
        { class = "Sprite", name = "panel", width = 560, height = 320, draw = "color",
          color = { r = 0.98, g = 0.95, b = 0.88 } },
        { class = "Label", name = "paragraph", font = font, x = 24, y = 24, maxWidth = 512, wrapStyle = "word",
          color0 = { r = 0.16, g = 0.18, b = 0.26 },
          text = "Welcome to the boutique! Customers walk in, queue, order, try garments on and pay; "
              .. "you fetch, sew and deliver." },
        { class = "Label", name = "cutShort", font = font, x = 24, y = 200, maxWidth = 300, wrapStyle = "truncate",
          color0 = { r = 0.55, g = 0.27, b = 0.07 }, text = "Today's offer: every scarf, hat and glove half price" },
        { class = "Label", name = "visitors", font = font, x = 24, y = 256, text = "0",
          color0 = { r = 0.16, g = 0.62, b = 0.56 } },
        -- A name field in a nine-slice frame.
        { class = "BorderSprite", name = "nameFrame", x = 20, y = 130, width = 260, height = 44, image = "frame",
          section = "ui", autoSize = false, borderLeft = 10, borderRight = 10, borderTop = 10, borderBottom = 10 },
        { class = "InputLabel", name = "nameField", x = 32, y = 140, width = 236, height = 26, maxLength = 16,
          label = { class = "Label", font = font, text = "", color0 = { r = 0.16, g = 0.18, b = 0.26 } } },
        -- A list that scrolls by dragging or the wheel.
        { class = "ScrollPanel", name = "rails", x = 320, y = 130, width = 200, height = 60,
          components = {
              { class = "Label", font = font, y = 0, text = "Coats", color0 = { r = 0.55, g = 0.27, b = 0.07 } },
              { class = "Label", font = font, y = 24, text = "Dresses", color0 = { r = 0.55, g = 0.27, b = 0.07 } },
              { class = "Label", font = font, y = 48, text = "Hats", color0 = { r = 0.55, g = 0.27, b = 0.07 } },
              { class = "Label", font = font, y = 72, text = "Scarves", color0 = { r = 0.55, g = 0.27, b = 0.07 } },
              { class = "Label", font = font, y = 96, text = "Shoes", color0 = { r = 0.55, g = 0.27, b = 0.07 } },
          } },
        -- Closes the welcome; the shop follows through the fade.
        { class = "Button", name = "enter", x = 400, y = 200, image = "button", section = "ui",
          label = { font = font, text = "ENTER", color0 = { r = 1, g = 1, b = 1 } },
          onClick = function()
              scene:removeDialog("welcome")
              QV.setTransition("fade")
              QV.gotoScene(QV.createScene("shop"))
          end },
        -- The button says hello in place of the counter.
        { class = "Button", name = "hello", x = 400, y = 250, image = "button", section = "ui",
          label = { font = font, text = "HELLO", color0 = { r = 1, g = 1, b = 1 } },
          onClick = function()
              greeted = true
              scene:getChild("visitors").text = "Hello, welcome in!"
          end },
        -- Asks whether to end the program.
        { class = "Button", name = "quit", x = 272, y = 250, image = "button", section = "ui",
          label = { font = font, text = "QUIT", color0 = { r = 1, g = 1, b = 1 } },
          onClick = function()
              if QV.showQuitMessage then
                  QV.showQuitMessage()
              end
          end },
    },
    onShow = function(self)
        local visitors = self:getChild("visitors")
        local elapsed = 0
        QV.animTree:add({
            class = "Modifier", name = "visitorCount", client = visitors,
            onTick = function(modifier, dt)
                if greeted then
                    return false
                end
                elapsed = math.min(elapsed + dt, 2000)
                visitors.text = tostring(math.floor(elapsed / 2000 * 1250)) .. " visitors"
                if elapsed >= 2000 then
                    return false
                end
            end,
        })
    end,
}

-- The question and message box of the game: its message grows it, and its buttons move down with
-- the message. The program asks "QUESTION_QUIT" with it before it ends.
local question = { r = 0.16, g = 0.18, b = 0.26 }
dialogs.yes_no = {
    class = "YesNoDialog", width = 440, height = 150, centerOnScreen = true,
    components = {
        { class = "Sprite", name = "background", width = 440, height = 150, draw = "color",
          color = { r = 0.93, g = 0.89, b = 0.97 } },
        { class = "Label", name = "HEADER", font = font, x = 24, y = 18, text = "", textSize = 27,
          color0 = { r = 0.36, g = 0.20, b = 0.50 } },
        { class = "Label", name = "MESSAGE", font = font, x = 24, y = 62, maxWidth = 392, wrapStyle = "word",
          text = "", color0 = question },
        { class = "Button", name = "BUTTON_YES", x = 60, y = 90, image = "button", section = "ui",
          label = { font = font, text = "YES", color0 = { r = 1, g = 1, b = 1 } } },
        { class = "Button", name = "BUTTON_NO", x = 260, y = 90, image = "button", section = "ui",
          label = { font = font, text = "NO", color0 = { r = 1, g = 1, b = 1 } } },
    },
}

-- The shop's settings, in the corner left free below the rug: a check box for hints, a radio group
-- that picks the light of the floor, the music's volume, a link to the boutique's web page, a
-- button that plays the demo's MP3 and M4A tones, and a title whose letters bob. Tooltips name
-- texts of script/texts.lua. Every handler notes what it did in "settingsLog".
settingsLog = {}

local ink = { r = 0.24, g = 0.20, b = 0.34 }
local lights = {
    day = { r = 0.96, g = 0.90, b = 0.82 },
    dusk = { r = 0.93, g = 0.78, b = 0.66 },
    night = { r = 0.62, g = 0.62, b = 0.75 },
}

local function caption(x, y, text)
    return { class = "Label", font = font, x = x, y = y, text = text, color0 = ink }
end

local function lightSwitch(name, x, checked, tip)
    return { class = "Switch", name = name, x = x, y = 84, image = "switch", section = "ui", group = 1,
             checked = checked, tooltip = tip }
end

local function stepButton(text, tip)
    return { class = "Button", image = "step", section = "ui", tooltip = tip,
             label = { font = font, text = text, color0 = { r = 1, g = 1, b = 1 } } }
end

-- A panel beside what it sets, not a question: not modal, so the dialogs and widgets opened
-- before it keep their input.
dialogs.settings = {
    class = "Dialog", x = 8, y = 540, width = 318, height = 222, coverColor = 0, modal = false,
    components = {
        { class = "Sprite", name = "settingsPanel", width = 318, height = 222, draw = "color",
          color = { r = 0.98, g = 0.95, b = 0.88 } },
        { class = "LabelLetters", name = "settingsTitle", font = font, x = 159, y = 20, anchor = "center",
          text = "SETTINGS", textSize = 27, color0 = { r = 0.55, g = 0.27, b = 0.07 } },
        { class = "Switch", name = "hints", x = 16, y = 40, image = "switch", section = "ui", checked = true,
          tooltip = "TIP_HINTS" },
        caption(56, 46, "Hints"),
        lightSwitch("day", 16, true, "TIP_DAY"),
        caption(52, 90, "Day"),
        lightSwitch("dusk", 112, false, "TIP_DUSK"),
        caption(148, 90, "Dusk"),
        lightSwitch("night", 208, false, "TIP_NIGHT"),
        caption(244, 90, "Night"),
        -- The track runs from x 44 to 204; the step buttons sit just outside its ends.
        { class = "Slider", name = "music", x = 44, y = 134, image = "track", section = "ui",
          minX = 8, minY = 6, maxX = 152, maxY = 6, value = 1, button = "thumb",
          decButton = stepButton("-", "TIP_SOFTER"), incButton = stepButton("+", "TIP_LOUDER") },
        caption(240, 130, "Music"),
        { class = "ButtonURL", name = "website", x = 16, y = 172, image = "button", section = "ui",
          url = "https://boutique.example/", tooltip = "TIP_WEBSITE",
          label = { font = font, text = "WEBSITE", color0 = { r = 1, g = 1, b = 1 } } },
        -- The bells (an MP3), then the harp (an M4A), once each.
        { class = "Button", name = "tones", x = 184, y = 172, image = "button", section = "ui",
          label = { font = font, text = "TONES", color0 = { r = 1, g = 1, b = 1 } } },
        { class = "SoundNode", name = "bellsTone", sound = "bells" },
        { class = "SoundNode", name = "harpTone", sound = "harp" },
    },
    onShow = function(self)
        local function note(text)
            settingsLog[#settingsLog + 1] = text
        end
        local hints = self:getChild("hints")
        hints.checkedChanged = function()
            note(hints.checked and "hints on" or "hints off")
        end
        for name, colour in pairs(lights) do
            local switch = self:getChild(name)
            switch.checkedChanged = function()
                note(name .. (switch.checked and " on" or " off"))
                if switch.checked and shopParts then
                    shopParts.floor.color = colour
                end
            end
        end
        -- The playing music (the showcase video's stream) follows the slider at once.
        local music = self:getChild("music")
        music.valueChanged = function()
            note(string.format("music %.2f", music.value))
            QV.setStreamVolumeTimed(music.value, 0)
        end
        self:getChild("website").onClick = function()
            note("website")
        end
        -- The harp follows once the bells have rung out (about 1.4 s).
        local bells, harp = self:getChild("bellsTone"), self:getChild("harpTone")
        self:getChild("tones").onClick = function()
            note("tones")
            bells:play(false)
            local waited = 0
            QV.animTree:add({
                class = "Modifier", name = "harpAfterBells", client = harp,
                onTick = function(modifier, dt)
                    waited = waited + dt
                    if waited >= 1400 then
                        harp:play(false)
                        return false
                    end
                end,
            })
        end
        bobLetters(self:getChild("settingsTitle"))
    end,
}

-- The title's letters are made at its first drawing; once they are there each bobs up and down
-- by a step table, a little after the letter before it.
function bobLetters(title)
    local started = false
    title.onTick = function()
        local container = title:firstChild()
        local letter = container and container:firstChild()
        if started or not letter then
            return
        end
        started = true
        while letter do
            letter:beginAnimation()
            letter:addSequentialAnimation(1, { delay = math.floor(letter.x * 4) % 1000 })
            letter:addSequentialAnimation(2, { wave = { y = letter.y, amplitude = 4, loops = -1 }, duration = 900 })
            letter = letter.sibling
        end
    end
end
