-- Day 1 in the open shop: "WIN" or "LOSE" ends the day at once; otherwise it ends when its clock
-- runs out.
--
-- On top of the shop floor of script/game.lua's playableLevel: the clerk and her helper, the hero
-- (a click on the rack sends it there round the counter, a click on the floor home), a walk grid
-- the view is held to, new pieces that pop in one after the other over the first seconds (a
-- wall decoration chosen by the profile's upgrades, a sign for this day only, the window
-- display), the shop floor's room, and the day's event: dress the window display, ring the bell
-- and make a first sale, each by a click on its piece. Over the display the pointer carries a
-- shopping bag until the event is done. The hero's tray stands in the head-up bar, the rack opens
-- full, and a mouse hides in the shop: it shows itself after a while, and a click on it lights
-- the head-up bar's "mouse_found". Each set-up hook of the level notes its name in "setUpLog", in
-- the order the level calls them. The animations the day may play are in
-- script/animations/shift1_open_animations.lua.
--
-- The hooks a level must define (the level calls them whether they exist or not, and a missing
-- one is a logged failure): "onLevelInitialized" and "onProductsInitialized" (set up), and
-- "onShiftFinishStart" (the staff are done) and "createPostShiftAnimation" (the day is scored),
-- which script/game.lua's playableLevel gives this day (this day tells its closing story in its
-- own, at the end of this file). The shift's other hooks have defaults a
-- level may replace by a function of the same name: "onShiftStartBegin" (the "episode" banner),
-- "onShiftStartEnd" (the introductions of what is new), "onShiftClose" (the "shift_close" banner),
-- "finishShiftCheck" (no customer still in a group) and "finishShift" (the score); a replacement
-- reaches the default as getClass("KavLevel").<name>(self).
--
-- Traps for whoever writes a level script like this one:
-- * "createPostShiftAnimation" must end with self:shiftPendingFinish(), at once or when its
--   animation is over: until then the day stays scored and never goes on to the next level.
-- * A "finishShiftCheck" that answers nil or false holds the day at its end for good.
-- * The opening banner takes the pointer while it is open: the shop's pieces light up only once
--   it has gone.
-- * Without "getDifficultyValue" every tuning entry counts 0: "closeDelay" is 0, so the level
--   lasts only until its last trigger (1 ms without triggers), the hero's "walkSpeed" is 0 and a
--   trigger's delay given as a table is 0.
-- * Never define "onTick" on the level: it replaces the level's own update, and the clock, the
--   event and everything the shift does each frame stop.
-- * The event's "onInitialized", "onMouseDown" and "onMouseUp", and the level's
--   "onLevelInitialized" and "onProductsInitialized", are called whether they exist or not: a
--   missing one is a logged failure (on every press, for the mouse ones).
-- * "hideGUI" = true hides the interface layer and its menu layer while the level is set up, but
--   the level's initialisation shows the interface layer again: only the menu layer stays hidden.
-- * The level's "foundMouse" is a method until a script sets the field of that name: once the
--   mouse below set it to true, level:foundMouse() calls a boolean, a logged failure. The field is
--   what the end of the shift reads.
-- * "showDelay", counted down by "mouseTick" only while the level adds time and the object is
--   clickable and hidden, is the object's own field: a shown mouse keeps what was left of it.
-- * An object takes clicks only with "clickable" = true.
-- * "objects", "triggers", "controllers", "idleAnimations" and "animationsDesc" are arrays: the
--   keys of a map come in no fixed order, and so would the pieces, the timetable and the
--   animations. An "animationsList" set here is dropped; the companion script fills it.
-- * A variant of an upgrade group gets the appearance part "choice" (the bought upgrade), which
--   recomposes its look from "baseAnimation": a variant that names its look by "image" loses it.
-- * No native step calls an object's "cpp_onLevelInitialized": the level's "onLevelInitialized"
--   below calls it for each object, and the event object makes its custom cursor there.
-- * The view stops at the grid's edges: "viewPos" needs a "grid" with sizes, or the layers are
--   pushed a whole viewport off the screen. It shows "viewPos" in the middle of its 2048 x 1536
--   viewport, which the level's layout fits to the window. Overheads held by the interface layer
--   (the bag over the counter) are placed as if the view never scrolled: this world is exactly
--   the viewport's size, so the view never does.
-- * Everything here is in the level's design space of 2048 x 1536 units: a 1024 x 768 window
--   shows it at half its size.
-- * The level's "onWorkStart" answers false, and must: only an explicit false hands a work's
--   start to the work object's own "onWorkStart" (and then the worker's "onActorWorkStart"); nil
--   starts every work without asking its object, and any other answer decides by its truth.
levelDesc = playableLevel({ r = 0.85, g = 0.91, b = 0.95 })

-- 32 x 24 cells of 64 units: the world is the viewport, centred on its middle.
-- The walk flags, one string per row from the top, a hexadecimal number per cell from the left (a
-- row may stop early: the rest of it stays 0). Beside each row, its map: "#" 0x01 an obstacle
-- (the counter, and the rack behind it; the level locks every such cell for walks), "c" 0x10
-- behind the counter (no customer goes there), "|" 0x02 and "-" 0x04 the carpet's runners from the
-- door (slow, facing along the runner; "+" both where they cross, facing unchanged), "h" 0x08 the
-- storeroom door (not for the hero).
levelDesc.grid = { class = "Grid", gridWidth = 32, gridHeight = 24, cellWidth = 64, cellHeight = 64, flags = {
    "",                                                               --  0 ................................
    "",                                                               --  1 ................................
    "",                                                               --  2 ................................
    "",                                                               --  3 ................................
    "",                                                               --  4 ................................
    "",                                                               --  5 ................................
    "",                                                               --  6 ................................
    "",                                                               --  7 ................................
    "",                                                               --  8 ................................
    "",                                                               --  9 ................................
    "",                                                               -- 10 ................................
    "",                                                               -- 11 ................................
    "0,0,0,0,0,0,0,0,0,0,0,0,8,8",                                    -- 12 ............hh..................
    "0,0,0,0,0,0,0,0,0,0,0,0,8,8",                                    -- 13 ............hh..................
    "10,10,10,10,10,10,10,10,10,10,10,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2", -- 14 ccccccccccc.............||......
    "10,10,10,10,10,10,10,10,10,10,10,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2", -- 15 ccccccccccc.............||......
    "10,10,10,10,10,10,10,10,10,10,10,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2", -- 16 ccccccccccc.............||......
    "10,10,1,1,1,1,10,10,10,10,10,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2",     -- 17 cc####ccccc.............||......
    "10,10,1,1,1,1,10,10,10,10,10,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2",     -- 18 cc####ccccc.............||......
    "10,10,1,1,1,1,10,10,10,10,10,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2",     -- 19 cc####ccccc.............||......
    "10,1,1,1,1,1,1,1,1,1,10,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2",          -- 20 c#########c.............||......
    "10,1,1,1,1,1,1,1,1,1,10,0,0,0,0,0,0,0,0,0,4,4,4,4,6,6,4,4",      -- 21 c#########c.........----++--....
    "10,1,1,1,1,1,1,1,1,1,10,0,0,0,0,0,0,0,0,0,4,4,4,4,6,6,4,4",      -- 22 c#########c.........----++--....
    "",                                                               -- 23 ................................
} }
-- Every change of direction costs a walk as much as 10 cells more (the usual penalty, written out).
levelDesc.gridPathTuringPenalty = 10
-- How the walks' staircases of cells are smoothed, unless a walker's own table says otherwise:
-- this shop's distances are twice the usual ones, as everything in its design space is drawn twice
-- as large; the slopes and angles are the usual ones.
pathSettings = {
    doSlanting = true,
    maxAxisDelta = 20,
    maxPointDelta = 24,
    maxSlope = 1 / 12,
    doRounding = true,
    roundingRadius = 50,
    anglePerArcPoint = math.pi / 8,
}
levelDesc.viewPos = { x = 1024, y = 768 }

-- Tuning values (ms, and units per second for the walk); a list holds one value per difficulty,
-- the easiest first.
-- The clerk's trigger comes last, 3 s after the others: "closeDelay" leaves the day its 66 s (65 s on
-- the hardest difficulty).
levelDesc.values = { closeDelay = 57000, heroWalkSpeed = 400, maxTraySize = 3, spawnDelayMinimum = 500 }

levelDesc.getDifficultyValue = function(self, entry)
    if type(entry) == "number" then
        return entry
    end
    if type(entry) ~= "table" or #entry == 0 then
        return 0
    end
    local fraction = (player and player.difficultyFrac) or 0
    return tonumber(entry[math.floor(fraction * (#entry - 1) + 0.5) + 1]) or 0
end

-- The clerk idles in her apron with her shadow while her helper walks, facing left; a sale at
-- the counter also pops a bag over it and sets it sparkling. Both are characters: they stand on
-- their feet (their bottom centre), and their looks take their facing ("direction") last, which
-- their pictures may leave out. Fields of `extra` join the description.
local function clerk(name, x, parts, animation, extra)
    local desc = { class = "Character", name = name, defaultSection = "clerk", baseAnimation = "clerk", x = x, y = 1400,
                   init = function(self)
                       self.allowAutoHorizontalFlip = true
                       for _, part in ipairs(parts) do
                           self:setAppearance(part)
                       end
                       self:playAnimation(animation)
                   end }
    for key, value in pairs(extra or {}) do
        desc[key] = value
    end
    return desc
end
-- The clerk sways a while, then stands still; while the shift runs she sways again or waves
-- after every 3 to 6 seconds of standing, and stands still after. Silently: the demo's sound
-- tests hear every sound of the shop.
-- She works through the tasks the task system hands her, one after the other: the timetable's
-- "clerkTask" sends her to the rack and queues two chores there, and a click on her one more.
-- While she does a chore she sways at twice her pace without a pause, and silently too (her waves
-- would chime); done, she stands still again. A chore's own duration (ms) is all it does.
local function clerkTask(name, duration, actor)
    return { class = "Task", name = name, duration = duration, actor = actor, chore = true }
end
-- Where she restocks: behind the counter, beside the rack, facing it, in front of the ingredient
-- buttons (see below).
local clerkRackSpot = { x = 432, y = 1216 }
table.insert(levelDesc.objects, clerk("clerk", 848, { { "mood", "happy", 8 }, { "outfit", "apron", 4 } },
                                      { "idle", 4, 150 },
                                      { defaultAnimation = "idle", defaultCycles = 0,
                                        playIdleAnimations = true,
                                        idleAnimations = { { a = "idle", c = 2, f = 150 },
                                                           { a = "wave", c = 3, f = 200, s = "" } },
                                        values = { idleAnimTimeoutMin = 3000, idleAnimTimeoutMax = 6000 },
                                        clickable = true,
                                        onClick = function(self)
                                            taskSystem:addTask(clerkTask("tidy", 1200, self))
                                            return true
                                        end,
                                        -- Each task she starts or ends starts her idle time
                                        -- ("backToSpotDuration", 4 s) again: her chores are no
                                        -- work at an object, which would hold it by itself.
                                        onTaskStart = function(self, task)
                                            self:resetStationaryTimer()
                                            if task.chore then
                                                self:playAnimation({ "idle", -1, 75 })
                                            end
                                        end,
                                        onTaskFinished = function(self, task)
                                            self:resetStationaryTimer()
                                            self:playDefaultAnimation()
                                        end,
                                        -- She is the shop's staff: her spot is where she stands,
                                        -- and idle for a while away from it she walks back.
                                        class = "StationaryCharacter", helperType = "entertainer",
                                        backToWaitPosition = function(self)
                                            local spot = self.waitPosition
                                            if math.abs(self.x - spot.x) >= 1 or math.abs(self.y - spot.y) >= 1 then
                                                taskSystem:addTask({ class = "WalkToTask", name = "backToSpot",
                                                                     actor = self, target = spot,
                                                                     directionOnFinish = "down" })
                                            end
                                        end }))
table.insert(levelDesc.objects, clerk("helper", 1120, { { "mood", "happy", 8 } }, { "walk", -1, 120 },
                                      { direction = "left" }))
-- The hero, the level's own by its name: at home on the carpet's runner by the door, facing into
-- the shop. A click on the rack sends it there, round the counter, to stand beside the rack
-- facing it; a click on the floor sends it home. Its walks queue one after the other.
levelDesc.heroPosition = { x = 1760, y = 1376 }
levelDesc.kitchenAreaTopLeft = { 0, 896 }
levelDesc.kitchenAreaBottomRight = { 2048, 1536 }
-- Its type names the section of its looks before its own description names the looks: a look
-- composed while the section is still unknown is remembered without it.
levelDesc.characterTypes.hero = { defaultSection = "hero" }
table.insert(levelDesc.objects, { class = "Hero", name = "hero", traits = "hero", baseAnimation = "hero",
                                  x = levelDesc.heroPosition.x, y = levelDesc.heroPosition.y })
-- Where the hero stands to take a dress off the rack: beside it, behind the counter.
local rackPlace = { x = 480, y = 1248 }

-- What the level says of its animations: the clerk's wave chimes at each cycle and pauses a
-- moment between its cycles, her sway breathes a little between cycles and stands still while a
-- story is told.
levelDesc.animationDescs = {
    wave = { sound = "blip", holdCycleDuration = { 100, 300 } },
    idle = { holdCycleDuration = 60, shouldPlayInStoryMode = false },
    -- A customer placing an order stands at the counter, which hides the floor under him.
    order = { noShadow = true },
}

-- The hero serves at the counter: a click on the counter itself while a sale waits there (its
-- stock above 0) sends it round to its place behind the counter, where it works 1.5 s; the
-- counter blinks while the work waits for the hero. The counter's own work hooks show the work:
-- the counter pops when it starts, a click meanwhile pops it again (while the hero works only the
-- counter takes the pointer: "blockInputDuringWork"), and it sparkles when the work is done.
-- Meanwhile the clerk turns to the hero, waits until the work is done ("counterServed" on the
-- level), then faces the shop again. Each hook notes itself in "workLog".
local counterPlace = { x = 608, y = 1248 }
workLog = {}
local function noteWork(text)
    workLog[#workLog + 1] = text
end
local counterWork = {
    start = function(self, task)
        noteWork("start")
        self:pop()
        level.counterServed = false
        if getClass("DirectionTask") then
            taskSystem:addTask({ class = "DirectionTask", name = "faceHero", actor = "clerk", direction = "left" })
            taskSystem:addTask({ class = "UpdateFuncTask", name = "waitServed", actor = "clerk",
                                 func = function() return level.counterServed end })
            taskSystem:addTask({ class = "DirectionTask", name = "faceShop", actor = "clerk", direction = "down" })
        end
        return true
    end,
    click = function(self, task, x, y)
        noteWork("click")
        self:pop()
        return true
    end,
    finish = function(self, task)
        noteWork("finish")
        level.counterServed = true
        self.effect = { effectId = "sparkle", section = "particles", effectPos = { 300, 40 } }
    end,
    cancel = function(self, task)
        noteWork("cancel")
        level.counterServed = true
    end,
}
-- The level hands every work's start to its object's own hooks (see the traps above).
levelDesc.onWorkStart = function(self, task)
    return false
end

for _, object in ipairs(levelDesc.objects) do
    if object.name == "rack" then
        object.workPos = rackPlace
        -- Its order balloon stands over its middle.
        object.overheadPosition = { 120, 0 }
    elseif object.name == "counter" then
        object.workPos = counterPlace
        object.blockInputDuringWork = true
        object.onWorkStart = counterWork.start
        object.onWorkClick = counterWork.click
        object.onWorkFinish = counterWork.finish
        object.onWorkCancel = counterWork.cancel
        object.overheadPosition = { 480, 0 }
        object.overheadFrameTime = 200
        local sell = object.onClick
        object.onClick = function(self)
            local waiting = (self.stock or 0) > 0
            sell(self)
            -- The group answers for the rack too: a click on the rack itself sends the hero to it.
            local over = level.mouseOverObject
            if hero and over and over.name == "rack" then
                taskSystem:addTask({ class = "WalkToTask", actor = hero, target = over, playDefaultOnFinish = true,
                                     directionOnFinish = "left" })
            end
            -- A click on the counter itself while a sale already waits there sends the hero to serve
            -- it (without the work classes, as in a bare test program, it only sells).
            if waiting and hero and over and over.name == "counter" and getClass("WorkTask") then
                taskSystem:addTask({ class = "WorkTask", name = "serve", actor = hero, target = self, duration = 1500 })
            end
            -- A sale earns 40 points, rising from over the counter.
            level:createScoreFloater({ id = "scoreFloater", x = self.x + 480, y = self.y - 40,
                                       floater = { bonusScore = 40 } })
            -- The bag stays in full view should a story start while it shows.
            self:createOverhead({ "icon_bag", doPop = "always", showDuringStory = true })
            self.effect = { effectId = "sparkle", section = "particles", effectPos = { 300, 40 } }
            return true
        end
    end
end

-- The pieces that pop in (hidden until their trigger fires). The wall decoration is the lamp
-- until the profile has bought the wall hanging of the "decor" upgrades (progress.lua's
-- shopDesc.boutique). Both name their looks by "baseAnimation" (see the traps above). The level's
-- own copies of the showcase's pictures are in section "store".
table.insert(levelDesc.objects, { name = "decor", objects = {
    { class = "SpriteExt", baseAnimation = "lamp", defaultSection = "store", x = 120, y = 300,
      initialVisible = false, upgradeGroup = "decor", upgradeChoice = "default" },
    { class = "SpriteExt", baseAnimation = "rug", defaultSection = "store", x = 80, y = 200,
      initialVisible = false, upgradeGroup = "decor", upgradeChoice = "hanging" },
} })
-- The sign hangs on this day only: another level made of these pieces makes nothing here.
table.insert(levelDesc.objects, { name = "windowSign", objects = {
    { class = "SpriteExt", image = "sign", section = "store", x = 660, y = 220, initialVisible = false,
      defaultShow = false, showExceptions = { "shift1_open" } },
    { class = "SpriteExt", createItem = false, showExceptions = { "shift1_open" } },
} })
-- The window display: the event's piece, which counts its steps for the scripts.
table.insert(levelDesc.objects, { class = "EventObject", name = "display", image = "garment", section = "store",
                                  x = 1660, y = 460, clickable = true, highlightSound = "blip", numSteps = 3,
                                  initialVisible = false })

-- Each piece made from variants remembers the look of the variant chosen; the level passes no
-- variant for a named piece without any (the display), and a piece without a name has its own
-- description's.
levelDesc.onObjectCreated = function(self, object, desc)
    object.madeFrom = desc and (desc.baseAnimation or desc.image)
end

-- The shop floor: customers come in at the door on the right and leave by it or by the street
-- corner.
levelDesc.areas = {
    { class = "Room", name = "shopFloor", entranceList = { { 2000, 1400 } },
      exitList = { { 2000, 1400 }, { x = 2200, y = 1440 } } },
}

-- The hidden mouse: it ticks through the level's "mouseTick", which counts its "showDelay" (ms)
-- down and calls its "doShow"; a click on it shows the head-up bar's sign, once.
table.insert(levelDesc.objects, {
    class = "Object", name = "mouse", image = "mouse", section = "level", x = 1240, y = 280, clickable = true,
    initialVisible = false, showDelay = 5000,
    onTick = function(self, dt)
        level.mouseTick(self, dt)
    end,
    doShow = function(self)
        self:pop()
    end,
    onClick = function(self)
        if type(level.foundMouse) == "function" then
            level:foundMouse()
            level.foundMouse = true
        end
        return true
    end,
})

-- The rack opens full on this day (the shop's default is less).
levelDesc.initialStocks = { rack = 9, counter = 0 }

-- The day's products. The candidates are the icons "product..." of "shop_icons" (this level's
-- "resourceSection" and "_icons"): a skirt, a red skirt, a ribbon and a gown. The rack offers
-- skirts and the bell's drawer red ribbons, so all but the gown can be made. Each lister names
-- its product group as it lists: a group given in the description would pick a product choice.
-- "productSettings" says which products the tray may assemble and receives each one's group and
-- tip; a design shown in a custom slot takes the settings under "#custom" and its slot.
levelDesc.resourceSection = "shop"
local offers = {
    rack = { group = "skirts", tip = 5, ingredients = { "skirt" } },
    bell = { group = "ribbons", tip = 2, ingredients = { "red", "ribbon" } },
}
for _, object in ipairs(levelDesc.objects) do
    local offer = offers[object.name]
    if offer then
        object.tip = offer.tip
        object.listPossibleIngredients = function(self)
            self.productGroup = offer.group
            return offer.ingredients
        end
    end
end
levelDesc.productSettings = {
    skirt = { validForTray = true },
    ["skirt+red"] = { validForTray = true },
    ribbon = { validForTray = false },
    ["#custom1"] = { validForTray = true, productGroup = "designs" },
}
-- An empty design slot at the shift's start gets this design.
FallBackDesign = "basic_dress"
-- Silk bought with coins makes a garment of it fancy.
if CoinUnlocks and CoinUnlocks.silk then
    CoinUnlocks.silk.effect = "Fancy"
end

-- The set-up hooks in the order the level calls them, each noted in "setUpLog".
setUpLog = {}
local function noted(name, step)
    return function(self, ...)
        setUpLog[#setUpLog + 1] = name
        if step then
            return step(self, ...)
        end
    end
end
-- The task system makes the companion's scenes by name (script/animations/story.lua): none is
-- named "initScene", "preShift" or "Shift", so the day opens and runs without one.
levelDesc.preInitializeLevel = noted("preInitializeLevel", function(self)
    local install = QV.loadfile("script/animations/story.lua")
    if type(install) == "function" then
        install(taskSystem)
    end
end)
levelDesc.defaultOnPreInitialized = noted("defaultOnPreInitialized")
levelDesc.defaultOnInitialized = noted("defaultOnInitialized")
levelDesc.initializeLevel = noted("initializeLevel")
levelDesc.initializeMultipliersAndAdders = noted("initializeMultipliersAndAdders")
-- The pieces' links once the level stands: the event object's custom cursor among them.
-- With its hero the level takes the pointer while the shop plays.
levelDesc.onLevelInitialized = noted("onLevelInitialized", function(self)
    for _, object in ipairs(self:getObjects()) do
        object:cpp_onLevelInitialized()
    end
end)
-- The rack shows what its regular wants: eight pieces in a balloon of three columns and six
-- slots, the last slot giving way to the mark that there is more.
levelDesc.onProductsInitialized = noted("onProductsInitialized", function(self)
    local rack = self:getSpriteExt("rack")
    if rack then
        rack.orderMaxHorizontalSlotCount = 3
        rack.orderMaxSlotCount = 6
        rack:createOrder({ items = { "scarf", "hat", "belt", "bag", "scarf", "hat", "belt", "bag" } })
        rack:updateOrderOverhead(false)
    end
end)
-- What reaches an order is noted; the order itself throws the pieces to whoever ordered them.
ordersDelivered = {}
levelDesc.onDeliver = function(self, order, names, target)
    for _, name in ipairs(names) do
        ordersDelivered[#ordersDelivered + 1] = name
    end
    return false
end

-- Upgrades name their targets by the names of this level's pieces.
levelDesc.resolveSprite = function(self, name)
    return self:getSpriteExt(name)
end

-- The day's event: three things before the rush, in any order, one step each. The event never
-- takes a click: the piece answers it as well (the bell rings, the counter sells). Halfway
-- through the day a player who has done none of them is nudged once.
levelDesc.eventDesc = {
    class = "Event",
    numEventSteps = 3,
    inactivityWarningFraction = 0.5,
    inactivityWarningProgress = 0,
    -- The pointer is drawn in the window's units: its bag is the overhead's at half its size.
    customCursor = { image = "cursor_bag:gamescene", x = 10, y = 6, mousePointer = "pointHand" },
    onInitialized = function(self)
        self.todo = { display = true, bell = true, counter = true }
        self.progress = 0
    end,
    onMouseDown = function(self, x, y)
        return false
    end,
    onMouseUp = function(self, x, y)
        return false
    end,
    onClick = function(self, object)
        local name = object and object.name
        if name and self.todo[name] then
            self.todo[name] = nil
            self.progress = self.progress + 1
            local display = level:getObject("display")
            if display then
                display.stepsDone = self.progress
            end
            self:passStep()
        end
        return false
    end,
    getProgress = function(self)
        return self.progress
    end,
    onInactivity = function(self, fraction)
        local display = level:getObject("display")
        if display then
            display:createOverhead({ "icon_bag", doPop = "always" })
        end
        return true
    end,
    -- Done: the bag cursor goes for good and the display bounces.
    onEventEnded = function(self, allPassed)
        self.completed = true
        local display = level:getObject("display")
        if display then
            display:pop({ popIn = false })
        end
    end,
}

-- At closing time the clerk's helper leaves by the street corner (exit 1 of the shop floor, so no
-- exit is drawn for her): she walks there and is gone, and the day's end waits until she is.
levelDesc.onShiftClose = function(self)
    getClass("KavLevel").onShiftClose(self)
    if getClass("ExitTask") then
        taskSystem:addTask({ class = "ExitTask", name = "helperOut", actor = "helper", exitIdx = 1 })
    end
end

-- The day's timetable: each delay (ms) counts from the trigger before it; a list is read by
-- difficulty.
levelDesc.triggers = {
    { trigger = "popIn", object = "display", delay = 1500 },
    { trigger = "popIn", object = "windowSign", delay = { 2500, 2000, 1500 } },
    { trigger = "popIn", object = "decor", delay = 2000 },
    -- The day's customers (see "Customers" below), the clerk's tasks 2 s later.
    { trigger = "customers", delay = 1000 },
    { trigger = "clerkTask", delay = 2000 },
}

-- A piece this level did not make has nothing to pop: its trigger is dropped.
levelDesc.shouldCreateTrigger = function(self, name, entry)
    return entry.object == nil or self:getSpriteExt(entry.object) ~= nil
end

-- Each piece that pops in earns 20 points over it: left alone the day earns at most 60, short of
-- its first star (100 on the easiest difficulty, 200 on the middle one); sales at the counter win
-- it (40 each).
levelDesc.fireTrigger = function(self, name, entry)
    local piece = entry.object and self:getSpriteExt(entry.object)
    if name == "popIn" and piece then
        piece:pop()
        -- A group of pieces stands at the origin: its points rise from the middle of the shop.
        local x, y = piece.x or 0, piece.y or 0
        if x == 0 and y == 0 then
            x, y = 1024, 480
        end
        self:createScoreFloater({ id = "scoreFloater", x = x, y = y, floater = { bonusScore = 20 } })
    elseif name == "orderDelivered" then
        -- A piece taken by an order: the item and the name it matched.
        self:createScoreFloater({ id = "scoreFloater", x = 240, y = 880, floater = { bonusScore = 10 } })
    elseif name == "clerkTask" then
        -- Off to the rack, the stock to restock there, then the folding; she earns no points for
        -- them. Idle there after, she walks back to her spot.
        if getClass("WalkToTask") then
            taskSystem:addTask({ class = "WalkToTask", name = "toRack", actor = "clerk", target = clerkRackSpot,
                                 directionOnFinish = "left" })
        end
        taskSystem:addTask(clerkTask("restock", 2000, "clerk"))
        taskSystem:addTask(clerkTask("fold", 1500, "clerk"))
    end
end

-- The day is scored: the closing story (the companion's "closing") is told once no one works any
-- more; it ends with everyone sent out once more, and then the day ends.
levelDesc.createPostShiftAnimation = function(self)
    self.closingTold = false
    self:startStory(true, true)
    local made = taskSystem:handleTrigger("animation", { name = "closing" })
        and taskSystem:getScriptedAnimation("closing")
    if not made then
        self:endStory(true)
        self:shiftPendingFinish()
    end
end
-- The game reports every scene still listed once more when the day moves on, the closing one
-- included: the day is closed once.
levelDesc.onStoryAnimationFinished = function(self, name)
    if name == "closing" and not self.closingTold then
        self.closingTold = true
        self:endStory(true)
        self:shiftPendingFinish()
    end
end

-- ---- Ingredient buttons
-- A button on the back wall behind the counter, beside the rack, for each product the day's
-- customers order (the orders' "#" + name): the hero's hints lead to the button named like each
-- missing product. The scarves are out: their button keeps a stock (its tag shows it), empty on
-- this day, whose refill comes from the rack ("notifyObjectId"): a scarf asked for also points at
-- the rack, to restock.
local ingredientShelf = { x = 392, y = 936, step = 128 }
for index, product in ipairs({ "scarf", "hat", "belt", "bag" }) do
    local column, row = (index - 1) % 2, math.floor((index - 1) / 2)
    local button = { class = "IngredientButton", name = product, ingredientName = product,
                     image = "ingredient_" .. product, section = "level",
                     x = ingredientShelf.x + column * ingredientShelf.step,
                     y = ingredientShelf.y + row * ingredientShelf.step }
    if product == "scarf" then
        button.maxStock = 9
        button.stock = 0
        button.stockPos = { 28, 28 }
        button.notifyObjectId = "rack"
    end
    table.insert(levelDesc.objects, button)
end

-- ---- Customers
-- Two groups of two come in by the door: the first a second after the last piece has popped in,
-- the second about 20 s after the clerk's errand. Each customer walks to its spot, thinks a while
-- under the think icon ("firstCustomerThinkTime" before the day's first order, "thinkTime" after),
-- may ask for attention, orders two of the balloon's demo products and waits for them; while it
-- waits its mood falls a step every "moodDropTime" (the heart pulses beside its head at the top
-- mood, the thunder shakes at the bottom one, its look takes the mood's tint), and when its
-- patience is gone it leaves: through an exit the shop draws, or by the street corner when it has
-- its own "exit". One customer, the first, asks for attention before it orders: a yellow balloon
-- with a meter wants the bag (on this first day its time stops at half until it is answered).
-- A click on a customer who waits for something sends the hero to stand in front of it and work
-- there; when the work is done the customer has what it waited for. Served its order, the customer
-- pays at once (the amount rises over it) and leaves content. One still waiting at closing time
-- leaves then.
--
-- The shop has no stations, dispensers or till yet; until they come, this script stands in for
-- them:
-- * its tasks lead each customer where the ordering queue will (walk, think, ask for attention,
--   order, pay), and the think icon is the script's overhead where the queue will set the thinking
--   state;
-- * nothing puts products on the hero's tray yet, so the level's "onWorkFinish" hands a served
--   customer what it waits for when the hero's work there ends ("scriptedDelivery"; a level made
--   with it false leaves the delivery to what the hero carries on the tray, as the shop will);
-- * the customer pays as soon as it asks to ("onOrderWantsToPay" calls its "handleCustomerPay")
--   and leaves through its "queueLeaveRoomTask" once it has paid ("onOrderPaid").
-- The groups name no "place" and their "onInitialized" is not called while no station could take
-- them; a customer at no station asks for attention by the place "" of "attentionSettings".
levelDesc.values.moodDropTime = { 5000, 4000, 3000 }
levelDesc.values.thinkTime = 2500
levelDesc.values.thinkIconFrameTime = 250
levelDesc.firstCustomerThinkTime = 1500
levelDesc.scriptedDelivery = true

-- What a customer pays: "checkoutBonus", the points of what it was handed (a fancy fabric adds
-- "checkoutBonusFancyFabric") and the bonus of its mood. A whole order handed over in one work and
-- customers served one after the other earn more (with the tray's delivery).
levelDesc.values.checkoutBonus = 5
levelDesc.values.checkoutBonusMoodAngry = -5
levelDesc.values.checkoutBonusMoodAnnoyed = -2
levelDesc.values.checkoutBonusMoodNormal = 0
levelDesc.values.checkoutBonusMoodHappy = 5
levelDesc.values.checkoutBonusMoodEcstatic = 10
levelDesc.values.checkoutBonusFancyFabric = 10
levelDesc.values.moneyFullOrderAtOncePerProduct = 5
levelDesc.values.moneyCustomerChain2 = 10
levelDesc.values.moneyCustomerChain3 = 20
levelDesc.values.moneyCustomerChain4 = 30
levelDesc.values.inspirationCustomerChain2 = 5
levelDesc.values.inspirationCustomerChain3 = 10

-- The demo products: each one's points at the till, the hero's work handing it over (ms) and its
-- animation meanwhile (the hero steps on the spot), and its group. The bag is what a customer
-- asking for attention wants; no order asks for it.
local function demoProduct(points, duration, extra)
    local settings = { productGroup = "accessories", points = points, deliverDuration = duration,
                       deliverAnimation = "walk", deliverAnimationSpeed = 80 }
    for key, value in pairs(extra or {}) do
        settings[key] = value
    end
    return settings
end
levelDesc.productSettings.scarf = demoProduct(12, 1200)
levelDesc.productSettings.hat = demoProduct(10, 1000)
levelDesc.productSettings.belt = demoProduct(8, 800)
levelDesc.productSettings.bag = demoProduct(15, 600, { attentionProduct = true })

-- Every customer at no station asks for attention unless its own "attentionPlaces" says no.
levelDesc.attentionSettings = { [""] = { defaultChance = 100 } }

-- Orders take the balloons' demo products in turn (no random draw); attention asks for the bag,
-- answered within 12 s for 30 points.
local orderProducts = { "scarf", "hat", "belt" }
local lastProduct = 0
local attentionPoints = 30
levelDesc.generateOrderDescription = function(self, count, size, customer, attention)
    if attention then
        return { class = "Order", items = { "bag" }, timeMS = 12000, attentionPoints = attentionPoints }
    end
    local items = {}
    for _ = 1, math.max(size or 0, 1) do
        lastProduct = lastProduct % #orderProducts + 1
        items[#items + 1] = orderProducts[lastProduct]
    end
    return { class = "Order", items = items }
end

-- A leaving customer waits for nothing more: a work the hero has yet to do there is called off.
local function leave(customer)
    customer.awaited = nil
    if hero and customer.heroComing then
        taskSystem:abortWorkTasksFor(hero, customer)
    end
    customer:queueLeaveRoomTask(0, customer.exit or 0)
end

-- An amount rising over a customer's head.
local function riseOver(self, customer, amount)
    if amount and amount ~= 0 then
        self:createScoreFloater({ id = "scoreFloater", x = customer.x, y = customer.y - 260,
                                  floater = { bonusScore = amount } })
    end
end

-- Set by the day's first order: the thinking after it takes "thinkTime".
local firstOrderPlaced = false
-- What each customer waits for ("awaited"): the attention's order while it asks, else its own.
levelDesc.onAttentionRequested = function(self, customer, order)
    customer.awaited = order
end
levelDesc.onAttentionGiven = function(self, customer, order)
    riseOver(self, customer, attentionPoints)
end
levelDesc.onOrderPlaced = function(self, customer, order)
    firstOrderPlaced = true
    customer.awaited = order
    customer:playAnimation({ "order", -1, 400 })
end
levelDesc.onOrderDelivered = function(self, customer, order)
    customer.awaited = nil
end
levelDesc.onOrderWantsToPay = function(self, customer, order)
    riseOver(self, customer, customer:handleCustomerPay())
end
levelDesc.onOrderPaid = function(self, customer, order)
    leave(customer)
end

-- The settings of the products an order still waits for, the longest hand-over's.
local function handOverOf(order)
    local step = order and order.currentStep
    local chosen = nil
    for _, name in ipairs(step and step.productNames or {}) do
        local settings = levelDesc.productSettings[(string.gsub(name, "^#", ""))]
        if settings and (not chosen or (settings.deliverDuration or 0) > (chosen.deliverDuration or 0)) then
            chosen = settings
        end
    end
    return chosen or {}
end

-- A click on a customer who waits sends the hero there once (its next click waits for that work).
local function serve(customer)
    if customer.heroComing or not hero or not getClass("WorkTask") then
        return
    end
    customer.heroComing = true
    taskSystem:addTask({ class = "WorkTask", name = "serve", actor = hero, target = customer,
                         duration = handOverOf(customer.awaited).deliverDuration or 1000 })
end

-- The customer's own start of the hero's work looks for the products on the hero's tray, which
-- nothing fills yet: with the scripted delivery the work starts without it, the hero handing over.
local objectsWorkStart = levelDesc.onWorkStart
levelDesc.onWorkStart = function(self, task)
    local target = task.workObject
    if target and target.visitor then
        target.handingOver = true
    end
    if self.scriptedDelivery and target and target.visitor then
        local settings = handOverOf(target.awaited)
        if hero and settings.deliverAnimation then
            hero:playAnimation({ settings.deliverAnimation, -1, settings.deliverAnimationSpeed or -1 })
        end
        return true
    end
    return objectsWorkStart(self, task)
end
-- The level's part comes before the customer's own (which hands over what the tray carries and
-- sets the hero back to its default animation).
levelDesc.onWorkFinish = function(self, task)
    local target = task.workObject
    if not (target and target.visitor) then
        return
    end
    target.heroComing = nil
    target.handingOver = nil
    local step = self.scriptedDelivery and target.awaited and target.awaited.currentStep
    if step and step.numProductsLeft > 0 then
        step:deliverAll()
    end
end

-- A customer of the day: it walks in from the door to its spot, where the hero serves it from in
-- front; its balloons stand over its head, a column wide, so that two of them fit side by side.
local function customer(name, spot, extra)
    local desc = {
        class = "Customer", name = name, traits = "customer", x = 2000, y = 1400, orderSize = 2, spot = spot,
        orderOffsetY = -150, orderMaxHorizontalSlotCount = 1, visitor = true,
        workPos = { x = spot.x, y = spot.y + 100 },
        onClick = function(self)
            if not self:cpp_onClick() then
                serve(self)
            end
            return true
        end,
        -- A work called off while the hero handed over: the hero stands as usual again.
        onWorkCancel = function(self, task)
            if self.handingOver and hero then
                hero:playDefaultAnimation()
            end
            self.heroComing = nil
            self.handingOver = nil
        end,
        -- The hero had nothing it wanted: it bounces, put out.
        doWrongAnimation = function(self, task)
            self:pop()
        end,
        onTaskStart = function(self, task)
            if task.name == "think" then
                self.overheadFrameTime = level:calcValueI("thinkIconFrameTime")
                self:createOverhead({ id = "think_icon", doPop = "always", parent = level.gameLayer })
            end
        end,
        onTaskFinished = function(self, task)
            if task.name == "toSpot" then
                self:playAnimation("idle")
            elseif task.name == "order" and not getClass("PayTask") then
                leave(self)
            elseif task.name == "think" and not getClass("OrderTask") then
                -- Without the order task there is nothing to wait for.
                self:removeOverhead(true)
                leave(self)
            end
        end,
    }
    for key, value in pairs(extra or {}) do
        desc[key] = value
    end
    return desc
end

-- The day's groups: the first by the bell (its second member nearer the door, leaving by the
-- street corner), the second later, further right. Only the first customer asks for attention.
local streetCorner = { x = 2200, y = 1440 }
local groups = {
    { name = "firstCustomers", members = {
        { "firstCustomer", { x = 1200, y = 1300 } },
        { "secondCustomer", { x = 1360, y = 1300 }, { startMood = 3, exit = streetCorner, attentionPlaces = {} } },
    } },
    { name = "secondCustomers", members = {
        { "thirdCustomer", { x = 1520, y = 1180 }, { attentionPlaces = {} } },
        { "fourthCustomer", { x = 1680, y = 1180 }, { startMood = 3, exit = streetCorner, attentionPlaces = {} } },
    } },
}

local function bringCustomers(self, number)
    local entry = groups[number]
    if not entry then
        return
    end
    local members = {}
    for _, member in ipairs(entry.members) do
        members[#members + 1] = customer(member[1], member[2], member[3])
    end
    local group = self.gameLayer:newChild({ class = "CustomerGroup", name = entry.name, customers = members })
    if not group or not group.customers then
        return
    end
    for _, member in ipairs(group.customers) do
        self.gameLayer:addChild(member)
        taskSystem:addTask({ class = "WalkToTask", name = "toSpot", actor = member, target = member.spot,
                             directionOnFinish = "down" })
        local think = firstOrderPlaced and member:calcValue("thinkTime") or self.firstCustomerThinkTime
        taskSystem:addTask({ class = "Task", name = "think", actor = member, duration = think })
        -- Each visit task the program knows (a bare test program may know none of them).
        for _, visit in ipairs({ { "RequestAttentionTask", "attention" }, { "OrderTask", "order" },
                                 { "PayTask", "pay" } }) do
            if getClass(visit[1]) then
                taskSystem:addTask({ class = visit[1], name = visit[2], actor = member })
            end
        end
    end
end

-- The second group comes 20 s after the clerk's errand; the day's close comes as much sooner
-- after it, so the day keeps its length.
local secondGroupDelay = 20000
table.insert(levelDesc.triggers, { trigger = "customers", group = 2, delay = secondGroupDelay })
if type(levelDesc.values.closeDelay) == "number" then
    levelDesc.values.closeDelay = levelDesc.values.closeDelay - secondGroupDelay
end

-- At closing time the moods stop falling: a customer still waiting then leaves at once.
local dayClose = levelDesc.onShiftClose
levelDesc.onShiftClose = function(self)
    dayClose(self)
    for _, entry in ipairs(groups) do
        for _, visitor in ipairs(entry.members) do
            local member = self.gameLayer:getChild({ visitor[1], false })
            if member and not member.obsolete then
                taskSystem:cancelAllTasksFor(member)
                leave(member)
            end
        end
    end
end

local dayTrigger = levelDesc.fireTrigger
levelDesc.fireTrigger = function(self, name, entry)
    if name == "customers" then
        bringCustomers(self, entry.group or 1)
    else
        return dayTrigger(self, name, entry)
    end
end
