-- script/parallax/street_level.lua: the street in front of the shop for a level's description,
-- across the top of its 2048 x 1536 design space: the scrolling bands of street.lua seen through
-- the window, passers-by of two looks crossing along the pavement in front of it and vanishing at
-- its ends, and a car that a modifier drives past, its wheels turning as it goes; it stops before
-- the window with its door open for a moment, then drives on and comes round again.
--
-- Returns the function (levelDesc, options) that adds these to levelDesc.objects; options:
-- "spawnInStory" (passers-by walk on while a story holds the level). The passers-by draw from the
-- game's generator (their look, speed, way and the next one's delay); nothing else here does.

-- The car, drawn facing left and driven to the right mirrored (a vehicle is always drawn
-- mirrored): its wheels roll clockwise on the screen while their turn counts down, a radian each
-- 18 units (their radius).
vehicles = vehicles or {}
vehicles.hatchback = {
    { type = "Sprite", sprite = "car_body:street", x = 0, y = -60, name = "body" },
    { type = "Door", closeSprite = "car_door_closed:street", openSprite = "car_door_open:street", x = 70, y = -50,
      name = "door" },
    { type = "Wheel", sprite = "car_wheel:street", x = 36, y = 0, rotSpeed = -1 / 18, name = "front" },
    { type = "Wheel", sprite = "car_wheel:street", x = 144, y = 0, rotSpeed = -1 / 18, name = "back" },
}

-- Round and round: from the left edge to the window at 420 units a second, 1.5 s there with the
-- door open, then on and off to the right, and in again from the left. Held while the level is.
local function driveRound(car)
    local stopAt, stopFor, speed, fromX, toX = 1100, 1500, 0.42, -200, 2400
    local stopped, stoppedFor = false, 0
    QV.animTree:add({
        class = "Modifier", name = "streetCar", client = car,
        onTick = function(self, dt)
            if level == nil or level.isPaused then
                return
            end
            if stopped then
                stoppedFor = stoppedFor + dt
                if stoppedFor >= stopFor then
                    car:openDoors(false, "")
                    stopped = false
                end
                return
            end
            local before = car.x
            car.x = car.x + speed * dt
            if before < stopAt and car.x >= stopAt then
                car.x = stopAt
                stopped, stoppedFor = true, 0
                car:openDoors(true, "")
            elseif car.x > toX then
                car.x = fromX
            end
        end,
    })
end

return function(levelDesc, options)
    options = options or {}
    -- The passers-by by type: women ("gender" female) in one of two looks.
    levelDesc.characterTypes = levelDesc.characterTypes or {}
    levelDesc.characterTypes["passerby-a"] = { defaultSection = "street", baseAnimation = "passerby-a" }
    levelDesc.characterTypes["passerby-b"] = { defaultSection = "street", baseAnimation = "passerby-b" }
    -- A passer-by's "walkSpeed" is a tuning entry: a level without its own rule takes the numbers
    -- as they are.
    levelDesc.getDifficultyValue = levelDesc.getDifficultyValue or function(self, entry)
        return type(entry) == "number" and entry or 0
    end
    levelDesc.objects = levelDesc.objects or {}
    for _, object in ipairs({
        { class = "ParallaxObject", name = "street", settingsFile = "street.lua", x = 512, y = 40 },
        { class = "PedestrianSpawner", name = "passersBy", spawnInStory = options.spawnInStory or false,
          minSpawnDelay = 700, randomSpawnDelay = 900, minWalkSpeed = 140, randomWalkSpeed = 80,
          characters = { "passerby-a", "passerby-b" },
          -- Along the pavement, each way.
          spawnPositions = { { 420, 340 }, { 1630, 350 } }, endPositions = { { 1630, 340 }, { 420, 350 } } },
        { class = "Vehicle", name = "car", vehicleType = "hatchback", x = 300, y = 250,
          init = function(self)
              driveRound(self)
          end },
    }) do
        table.insert(levelDesc.objects, object)
    end
end
