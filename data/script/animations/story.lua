-- script/animations/story.lua: the task system's side of the scripted animations that a level's
-- companion (script/animations/<level>_animations.lua) describes. QV.loadfile returns `install`;
-- a level calls install(taskSystem) once its task system exists (the global "taskSystem" is new
-- with every level), and from then on the task system's "createAnimation" builds them by name.
--
-- An entry of the companion's "animationsDesc" (the loader gathers them in "animationsList"):
--   name        what "createAnimation" is asked for (a trigger's "name", the level's own names)
--   exclusive, animSkippable, allowAutoSkip
--               the animation's flags (false, true and true when not given)
--   actors      names of the level's objects that the animation holds from other work while it
--               plays; it waits until they are free
--   lanes       lists of steps: the lanes start together, the steps of a lane one after the
--               other; a step is a task description (made by its "class"; its "actor" a name)
-- The animation is over once every lane is. "storyLog" notes each start and end in order
-- ("started intro", "finished intro"); a level that defines "onStoryAnimationFinished"(level,
-- name) hears of each end too.

local function entryNamed(name)
    if type(animationsList) ~= "table" then
        return nil
    end
    for _, entry in ipairs(animationsList) do
        if type(entry) == "table" and entry.name == name then
            return entry
        end
    end
    return nil
end

local function note(what, animation)
    if type(storyLog) ~= "table" then
        storyLog = {}
    end
    storyLog[#storyLog + 1] = what .. " " .. tostring(animation and animation.name)
end

-- The animation of that name, built and listed; nil for a name the companion does not describe.
local function createAnimation(self, name, params, root)
    local entry = entryNamed(name)
    if not entry then
        return nil
    end
    local actors = {}
    for _, actorName in ipairs(entry.actors or {}) do
        local object = level and level:getObject(actorName)
        if object then
            actors[#actors + 1] = object
        end
    end
    local animation = self:newAnimation({ name = name, exclusive = entry.exclusive == true,
                                          animSkippable = entry.animSkippable ~= false,
                                          allowAutoSkip = entry.allowAutoSkip ~= false }, actors)
    for _, lane in ipairs(entry.lanes or {}) do
        local step
        for _, desc in ipairs(lane) do
            if step then
                step = step["then"](step, desc)
            else
                step = animation:add(desc)
            end
        end
    end
    return animation
end

return function(tasks)
    tasks.createAnimation = createAnimation
    tasks.onAnimationStarted = function(self, animation)
        note("started", animation)
    end
    tasks.onAnimationFinished = function(self, animation)
        note("finished", animation)
        local hook = level and level.onStoryAnimationFinished
        if type(hook) == "function" then
            hook(level, animation.name)
        end
    end
end
