-- script/game.lua: the game's own way through the program. The "splash" shows the branding
-- (data/branding/), then asks a first player's name ("new_player", script/profile.lua); "start"
-- plays the theme under its dialog; "menu" plays the menu tune under the day browser and the
-- profile panel; "game" runs the selected level of script/levels/ and goes back to "menu" when a
-- day is over. Every scene is made anew each time it is entered.

local font = "demoFont"
local white = { r = 1, g = 1, b = 1 }
local ink = { r = 0.24, g = 0.20, b = 0.34 }

-- Addresses and names the share and "like" links are built from. Placeholders: the demo sends
-- nothing anywhere unless the player clicks such a link.
facebookLikeURL = "https://boutique.example/like"
languageId = { English = "en" }
onlineGameName = "boutique-demo"

scenes.splash = { class = "SplashScene" }
scenes.start = { class = "StartScene" }
scenes.menu = {
    class = "MenuScene",
    onActivate = function(self)
        if showProfilePanel then
            showProfilePanel(self)
        end
    end,
}
scenes.game = { class = "GameScene" }

-- Between the menu and a day, and from a day to itself when it starts again.
scenes.defaultTransition = { class = "FadeBlackTransition", name = "defaultTransition", time = 500 }
scenes.ingameTransition = { class = "FadeBlackTransition", name = "ingameTransition", time = 300 }

-- Enters a scene made anew through a transition.
function enterScene(name, transition)
    QV.setTransition(transition)
    QV.gotoScene(QV.createScene(name))
end

-- The game's dialogs are framed by the painters of script/painters.lua's parts (written by the
-- build into data/images/): a nine-part frame round a flat centre, or round the centre picture.
local frame = { "painter_0", "painter_1", "painter_2", "painter_3", "", "painter_5", "painter_6", "painter_7",
                "painter_8" }
local function framed(centre)
    return { class = "DialogPainter", section = "painters", images = frame, centerColor = centre,
             bounds = { 16, 16, 16, 16 } }
end
local pictureFrame = { class = "KavPainter", section = "painters", sides_offset_x = 4, sides_offset_y = 4,
                       images = { "painter_0", "painter_1", "painter_2", "painter_3", "painter_picture", "painter_5",
                                  "painter_6", "painter_7", "painter_8" } }

local function button(name, x, y, textId, onClick)
    return { class = "Button", name = name, x = x, y = y, image = "button", section = "ui",
             label = { font = font, textID = textId, color0 = white }, onClick = onClick }
end

-- The title screen: the name, a sparkle beside it, and the way in (or to the showcase of the
-- engine's widgets, script/scenes.lua's "welcome").
dialogs.start_dialog = {
    class = "KavDialog", name = "start_dialog", width = 480, height = 300, centerOnScreen = true,
    doDarkenBackground = false, painter = framed(0xFF5C2950),
    components = {
        { class = "Label", name = "startTitle", font = font, x = 240, y = 70, anchor = "center", textID = "GAME_TITLE",
          textSize = 54, color0 = { r = 0.88, g = 0.69, b = 0.25 } },
        { class = "ParticleEffect", name = "sparkle", x = 420, y = 60, library = "sparkle", section = "particles",
          loop = true },
        { class = "Label", name = "startSubtitle", font = font, x = 240, y = 130, anchor = "center",
          textID = "START_SUBTITLE", color0 = { r = 0.96, g = 0.92, b = 0.82 } },
        button("startPlay", 180, 180, "START_PLAY", function()
            enterScene("menu", "defaultTransition")
        end),
        button("startShowcase", 180, 236, "START_SHOWCASE", function()
            enterScene("welcome", "fade")
        end),
    },
}

-- The days the profile may play, a button each; the menu button opens the side menu.
dialogs.dialog_day_browser = {
    class = "DialogDayBrowser", name = "dialog_day_browser", x = 40, y = 40, width = 660, height = 200,
    doDarkenBackground = false, painter = framed(0xFFFAF2E0),
    dayButton = { image = "button", section = "ui", label = { font = font, color0 = white } },
    components = {
        { class = "Label", name = "daysHeader", font = font, x = 24, y = 20, textID = "DAYS_HEADER", textSize = 27,
          color0 = ink },
        { class = "Sprite", name = "buttons", x = 24, y = 80 },
        button("button_settings", 24, 140, "MENU"),
    },
}

-- The side menu's entries are built by the game; this is their look.
setups = { btn = { image = "button", section = "ui", label = { font = font, color0 = white } } }

-- The menu lies at x -950 while shown, so its parts stand 950 units right of where they show.
dialogs.main_menu = {
    class = "MenuDialog", name = "main_menu",
    components = {
        { class = "Sprite", name = "menuPanel", x = 1150, y = 150, width = 300, height = 600, draw = "color",
          color = { r = 0.20, g = 0.22, b = 0.33 } },
        { class = "Button", name = "menu_close", x = 1380, y = 160, image = "step", section = "ui",
          label = { font = font, text = "X", color0 = white } },
    },
}

-- The end of a day: the score, stars, a tip, and the ways on.
dialogs.levelDone = {
    class = "LevelDoneDialog", name = "levelDone", width = 520, height = 300, centerOnScreen = true,
    painter = pictureFrame,
    components = {
        { class = "Sprite", name = "score_window", width = 520, height = 300,
          children = {
              { class = "Label", name = "scoreHeader", font = font, x = 24, y = 18, textID = "DIALOG_SCORE_HEADER",
                textSize = 27, color0 = ink },
              { class = "Label", name = "score", font = font, x = 260, y = 80, anchor = "center", text = "0",
                textSize = 36, color0 = ink },
              { class = "Sprite", name = "1star", x = 216, y = 110, image = "thumb", section = "ui" },
              { class = "Sprite", name = "2star", x = 252, y = 110, image = "thumb", section = "ui" },
              { class = "Sprite", name = "3star", x = 288, y = 110, image = "thumb", section = "ui" },
              { class = "Label", name = "text_tip", font = font, x = 24, y = 160, maxWidth = 472, wrapStyle = "word",
                text = "", color0 = ink },
              { class = "Sprite", name = "buttonRow", x = 260, y = 236, children = {
                  { class = "Button", name = "button_replay_retry", anchor = "top", image = "button", section = "ui",
                    label = { font = font, text = "", color0 = white } },
                  { class = "Button", name = "button_continue", anchor = "top", image = "button", section = "ui",
                    label = { font = font, text = "", color0 = white } },
              } },
          } },
    },
}

dialogs.credits = {
    class = "CreditsDialog", name = "credits", width = 480, height = 420, centerOnScreen = true,
    headFont = font, nameFont = font, preNameSpacing = 30, nameSpacing = 24, postNameSpacing = 40,
    postHeadSpacing = 30, startDelay = 500, endDelay = 1500, painter = framed(0xFF1F2138),
    components = {
        { class = "ScrollPanel", name = "credits_roll", x = 40, y = 20, width = 400, height = 340 },
        { class = "Button", name = "button_close", x = 180, y = 370, image = "button", section = "ui",
          label = { font = font, text = "OK", color0 = white } },
    },
}

-- The stars of each day's playable level, for the three difficulties (star 1 to 3 of the easiest,
-- 2 to 4 of the middle one, 3 to 5 of the hardest), and the coins a star earns.
local stars = { star1Score = 100, star2Score = 200, star3Score = 300, star4Score = 400, star5Score = 500 }
storyStarScores = { { stars, stars, stars, stars } }
-- A story fades the overhead icons out and back over storyFadeDuration ms (for the whole way),
-- and the bars over storyBarsDuration ms.
storyFadeDuration = 600
storyBarsDuration = 400
shoppingMoney1Star = 10
shoppingMoney2Star = 10
shoppingMoney3Star = 10

-- The rising score lines: their font and size, how long a sequence stays (ms), and the lines of a
-- delivery ("deliverSequence": a full order, a chain of customers, an inspiration chain), whose
-- sounds climb the series while a chain lasts. "scoreFloater" is what the shop's own score
-- floaters ("createScoreFloater") take what they lack from.
FloaterSequence_font = font
FloaterSequence_textSize = 30
FloaterSequence_removeDelay = 2500
local climb = { "stock_sounds1", "stock_sounds2", "stock_sounds3", "stock_sounds4" }
deliverSequence = {
    ySpeed = 60,
    fullOrder = { color0 = white, sounds = climb },
    deliverCombo = { color0 = { r = 1, g = 0.85, b = 0.2 }, sounds = climb },
    inspirationCombo = { color0 = { r = 0.9, g = 0.5, b = 1 }, target = "inspiration", sounds = climb },
}
scoreFloater = { ySpeed = 60, floater = { color0 = white } }

-- The shift's banners, which the level opens by name: a shift begins ("episode"), the shop
-- closes ("shift_close"), a story starts ("storystart").
local function banner(name, text)
    return { class = "KavDialog", name = name, width = 360, height = 120, centerOnScreen = true,
             doDarkenBackground = false, painter = framed(0xFFFAF2E0),
             components = {
                 { class = "Label", name = name .. "_text", font = font, x = 180, y = 60, anchor = "center",
                   text = text, textSize = 36, color0 = ink },
             } }
end
-- A banner that goes by itself after a moment: while it is open the shop takes no pointer.
local function passing(dialog)
    table.insert(dialog.components, {
        class = "Sprite", name = dialog.name .. "_clock",
        onTick = function(self, dt)
            self.shownFor = (self.shownFor or 0) + dt
            if self.shownFor >= 1500 and not self.gone then
                self.gone = true
                scene:removeDialog(self.parent.parent)
            end
        end,
    })
    return dialog
end
dialogs.episode = passing(banner("episode", "Open!"))
dialogs.shift_close = banner("shift_close", "Closing time")
-- Every shop level opens with a story moment (the opening's start and end of a story).
dialogs.storystart = passing(banner("storystart", "Meanwhile..."))

-- The head-up bars of every level, in the level's design space of 2048 x 1536 (the level's layout
-- fits that to the window: a 1024 x 768 window shows it at half its size). The first bar ("guiHud")
-- lies over the top of the visible level and holds the story's continue and skip pieces (hidden
-- until a story shows them; the layout puts their container 50 units above the visible bottom).
-- The second bar ("guiBar") carries the rest; the layout gives it its picture and places its
-- pieces: along the bottom, or up the left side of a wide window ("side_" pictures).
blueprints.guiHud = {
    class = "Sprite", name = "guiHud",
    children = {
        -- Both pieces wait unseen until a story shows them.
        { class = "Sprite", name = "SkipContinueContainer", children = {
            { class = "Label", name = "click_to_continue", font = font, text = "Click to continue", x = 1024,
              y = -86, anchor = "center", textSize = 54, color0 = ink, alpha = 0 },
            -- Story mode offers it while a story's scene may be skipped. The demo's stories are no
            -- scripted scenes yet: a level ends its own story in "onStorySkipped".
            { class = "Button", name = "skip_story", x = 1760, y = -86, image = "button", section = "store",
              alpha = 0, label = { font = font, text = "Skip", textSize = 36, color0 = white },
              onClick = function()
                  level:skipStory()
                  if level.onStorySkipped then
                      level:onStorySkipped()
                  end
              end },
        } },
    },
}

-- The pieces lie in the bar's own space, whose origin is the bar's bottom left at the bottom and
-- its top left at the side; the layout moves each named piece and keeps the anchors given here.
local function hudLabel(name, text)
    return { class = "Label", name = name, font = font, text = text, textSize = 36, color0 = white }
end
blueprints.guiBar = {
    class = "Sprite", name = "guiBar", image = "gui_bar", section = "gamescene",
    children = {
        -- The scene's own command, which Escape asks for too: the in-level menu. The small button,
        -- so that it fits the bar below the tray.
        { class = "Button", name = "menu", image = "button", section = "ui",
          label = { font = font, textID = "MENU", textSize = 27, color0 = white },
          onClick = function()
              scene:cpp_handleCommand("menu", scene:getChild("menu"))
          end },
        hudLabel("episode_text", "Day"),
        hudLabel("episode_value", "1"),
        -- The fill, drawn as far as the score reaches, under the stars that mark the thresholds.
        { class = "Sprite", name = "score_bar", image = "money_bar_goal", section = "gamescene" },
        hudLabel("score_text", "Score"),
        hudLabel("score_value", "0"),
        { class = "Sprite", name = "1star_indicator", image = "star1", section = "gamescene" },
        { class = "Sprite", name = "2star_indicator", image = "star2", section = "gamescene" },
        { class = "Sprite", name = "3star_indicator", image = "star3", section = "gamescene" },
        -- The clock's pieces sit at its centre: the face, the part already passed (drawn through the
        -- level's clip, which starts at the centre) and the hand turning round its foot.
        { class = "Sprite", name = "clock", children = {
            { class = "Sprite", name = "clock_frame", image = "clock_frame", section = "gamescene", anchor = "center" },
            { class = "Sprite", name = "clock_frame_past", image = "clock_frame_past", section = "gamescene",
              anchor = "center" },
            { class = "Sprite", name = "clock_pointer", image = "clock_pointer", section = "gamescene",
              anchor = "bottom", pivot = "bottom" },
        } },
        -- The sign that the hidden mouse was found.
        { class = "Sprite", name = "mouse_found", image = "thumb", section = "store", anchor = "bottom",
          visible = false },
        -- The hero's tray, sized by the tuning value "maxTraySize" (3: the picture "tray3").
        { class = "Tray", name = "tray" },
    },
}

-- The shop's own bar, in the shop layer over the level: nothing on it yet in the demo.
blueprints.shopBar = { class = "Sprite", name = "shopBar" }

-- ---- The levels' building blocks (script/levels/ calls these)

local function paragraph(textId)
    return { class = "Label", name = "levelText", font = font, x = 1024, y = 600, anchor = "center", maxWidth = 1400,
             wrapStyle = "word", textID = textId, textSize = 54, color0 = ink }
end

-- A story level: a story told for `duration` ms of play, with the continue prompt and the skip
-- button; a click, the skip or the end of its time ends it, and the shift's end moves on to the
-- next level of the day.
function storyLevel(duration)
    local elapsed, started, done = 0, false, false
    local function finish()
        if done then
            return
        end
        done = true
        level:endStory(true)
        level:shiftPendingFinish()
    end
    return {
        class = "KavLevel", name = "level", isGamePlayLevel = false, width = 2048, height = 1536, draw = "color",
        color = { r = 0.99, g = 0.93, b = 0.84 },
        children = {
            paragraph("LEVEL_STORY"),
            -- Ticked only while the level runs: a pause (the menu, the quit question) holds it.
            { class = "Sprite", name = "storyClock",
              onTick = function(self, dt)
                  if not started then
                      started = true
                      level:startStory(true, true)
                      level:showClickToContinue(1000)
                      level:showSkip()
                  end
                  elapsed = elapsed + dt
                  if elapsed >= duration then
                      finish()
                  end
              end },
        },
        onMouseUp = function()
            if started then
                finish()
            end
            return true
        end,
        onStorySkipped = function()
            finish()
        end,
        -- A story opens no shop: no opening banner, and no shop clock that would close it.
        dontShowEpisodeDialog = true,
        timerActive = false,
        -- The level calls these whether they exist or not: a story has nothing to link.
        onLevelInitialized = function(self) end,
        onProductsInitialized = function(self) end,
    }
end

-- The music of a level changes with these fades (ms): the tune that played fades out while the
-- new one fades in after the delay; "quick" for a level that asks for quick fades.
musicFadeOut_slow, musicFadeIn_slow, musicFadeDelay_slow = 800, 800, 0
musicFadeOut_quick, musicFadeIn_quick, musicFadeDelay_quick = 200, 200, 0

-- ---- Customers (every playable level's; day 1 brings a group of them in)

-- The customers' mood appearances, from angry (mood 0) to ecstatic (mood 4): the waiting look
-- takes its tint from them (script/resources.lua).
moodAppearances = { "angry", "annoyed", "normal", "happy", "ecstatic" }

-- The regular customer's type: a man in the looks of section "gamescene", his mood indicator beside
-- his head (a customer's own description places his balloons with "orderOffsetY": a type's would
-- be set back to the default by the description's own set-up). His way out ("queueLeaveRoomTask"):
-- an exit task to the exit he was given (a point) or to the room's exit of that index, or, without
-- the exit task (a bare test program), gone where he stands; either way he is no one to deliver to
-- any more, so the callback that withdraws the delivery hint runs at once.
local function customerType()
    return {
        walkFrameDistanceHor = 28, verticalWalkMultiplier = 0.8, defaultSection = "gamescene",
        baseAnimation = "customer-regular", gender = "male", moodPos = { 70, -120 },
        values = { walkSpeed = 260 },
        queueLeaveRoomTask = function(self, unused, exit, onLeaving)
            if getClass("ExitTask") then
                local task = { class = "ExitTask", name = "leave", actor = self }
                if type(exit) == "table" then
                    task.exit = exit
                else
                    task.exitIdx = exit
                end
                taskSystem:addTask(task)
            else
                self.obsolete = true
            end
            if onLeaving then
                onLeaving()
            end
        end,
    }
end

-- A button on the shop floor, in the level's design size.
local function levelButton(name, x, y, textId, onClick)
    return { class = "Button", name = name, x = x, y = y, image = "button", section = "store",
             label = { font = font, textID = textId, textSize = 36, color0 = white }, onClick = onClick }
end

-- A piece of the shop's scenery (script/resources.lua's section "level") for a level's "objects".
local function scenery(name, image, x, y, extra)
    local desc = { class = "SpriteExt", name = name, image = image, section = "level", x = x, y = y }
    for key, value in pairs(extra or {}) do
        desc[key] = value
    end
    return desc
end

-- A shop object that keeps a stock: the pointer lights it, with the hand cursor and a blip panned
-- to where it stands, and its count shows on a tag at `tag` (from its top left), starting at
-- `stock` of at most 9.
local function stocked(desc, tag, stock)
    desc.class = "Object"
    desc.clickable = true
    desc.highlightSound = "blip"
    desc.maxStock = 9
    desc.stock = stock
    desc.stockPos = tag
    -- The shown count moves with each sale; the tag and the tone follow by themselves.
    desc.onDisplayStockChange = function(self) end
    return desc
end

-- A playable level: the shop floor with a "WIN" and a "LOSE" button that end the day at once (the
-- day also ends by itself when its clock runs out), its music
-- ("shop"), and its scenery in the level's game layer, drawn in the order in which it stands on
-- the floor (the counter in front of the rack, whose bottom edge is higher, whatever the order
-- here). The counter and the rack are one group for the pointer: either lights both, and a click
-- on either sells a dress off the rack and counts it at the counter. The bell is an object too:
-- a click on it shows its note.
function playableLevel(room)
    return {
        class = "KavLevel", name = "level", isGamePlayLevel = true, width = 2048, height = 1536, draw = "color",
        color = room, music = "shop",
        children = {
            paragraph("LEVEL_OPEN"),
            levelButton("winButton", 660, 840, "LEVEL_WIN", function()
                -- The scene's own child: in the window's units.
                local burst = scene:newChild({ class = "ParticleEffect", name = "celebration", x = 512, y = 300,
                                               library = "celebration", section = "particles", play = true })
                burst.removeWhenFinished = true
                level:finishShift(true, 250)
            end),
            levelButton("loseButton", 1140, 840, "LEVEL_LOSE", function()
                level:finishShift(false, 40)
            end),
        },
        objects = {
            stocked(scenery("counter", "shop_counter", 40, 1200, {
                onClick = function(self)
                    local rack = level:getSpriteExt("rack")
                    if rack and rack.stock > 0 then
                        rack:decStock({ 1, true })
                    end
                    self:incStock({ 1, true })
                    return true
                end }), { 540, 60 }, 0),
            stocked(scenery("rack", "shop_rack", 120, 940), { 200, 40 }, 6),
            scenery("plant", "shop_plant", 1800, 1120),
            scenery("bellNote", "shop_note", 1320, 1000, { initialVisible = false }),
            { class = "Object", name = "bell", image = "shop_bell", section = "level", x = 1400, y = 1120,
              clickable = true, highlightSound = "blip",
              onClick = function(self)
                  local note = level:getSpriteExt("bellNote")
                  if note then
                      note.visible = true
                  end
                  return true
              end },
        },
        -- Once the objects are in: the rack joins the counter's group, whose first member answers.
        controllers = { { "counter", "rack" } },
        -- The shop's people by type: each character takes "default" first, then the type its
        -- "traits" names, then its own description. A walk frame covers 24 units sideways and 16 up
        -- or down (the design space's units); a customer's stride is longer, and it walks slower up
        -- and down the shop.
        characterTypes = {
            default = { walkFrameDistanceHor = 24, walkFrameDistanceVer = 16, defaultAnimation = "idle" },
            customer = customerType(),
        },
        -- Three won days in a row make the game harder, two lost ones easier.
        levelsWonForHigherDifficulty = 3,
        levelsLostForLowerDifficulty = 2,
        -- A day without a hero of its own (day 1 has one) takes the pointer all the same. The level
        -- calls these whether they exist or not.
        onLevelInitialized = function(self)
            self.inputAlwaysEnabled = true
        end,
        onProductsInitialized = function(self) end,
        -- The staff's last tasks are done: nothing to tidy up yet.
        onShiftFinishStart = function(self) end,
        -- The day is scored: no closing scene yet, so it ends at once.
        createPostShiftAnimation = function(self)
            self:shiftPendingFinish()
        end,
    }
end
