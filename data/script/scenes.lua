-- script/scenes.lua: the demo's scenes and dialogs, as description tables. The program starts on
-- "splash" (the last entry of script/Application.lua): a title in the demo font and the "welcome"
-- dialog, opened centred over a dimmed cover. After a few seconds the shop follows through the
-- fade to black ("fade"), whose loading label counts dots while the screen is black. The shop's
-- picture is script/demo.lua's.

local font = "demoFont"

scenes.splash = {
    class = "Scene",
    children = {
        { class = "Sprite", name = "backdrop", width = 1024, height = 768, draw = "color",
          color = { r = 0.20, g = 0.24, b = 0.36 } },
        { class = "Label", name = "title", font = font, x = 512, y = 90, anchor = "center", text = "BOUTIQUE",
          textSize = 54, color0 = { r = 0.91, g = 0.77, b = 0.42 } },
    },
    onActivate = function(self)
        self:openDialog(self:createDialog("welcome"))
        -- The shop, through the fade, once the welcome has been up for a while.
        local wait = QV.animTree:add({ class = "ModifierDelay", name = "splashWait", duration = 3000 })
        wait:atEnd(function()
            QV.setTransition("fade")
            QV.gotoScene(QV.getScene("shop") or QV.createScene("shop"))
            return false
        end)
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

scenes.shop = {
    class = "Scene",
    onShow = function(self)
        if not shopParts then
            buildShop(self)
        end
    end,
    onActivate = function(self)
        shopActive = true
        animateShop()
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
        -- The button says hello in place of the counter.
        { class = "Button", name = "hello", x = 400, y = 250, image = "button", section = "ui",
          label = { font = font, text = "HELLO", color0 = { r = 1, g = 1, b = 1 } },
          onClick = function()
              greeted = true
              scene:getChild("visitors").text = "Hello, welcome in!"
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
