-- script/tasks.lua: what the task classes leave to the game's scripts. Run after the native
-- classes are registered (script/Application.lua lists it).

-- A "CallTask" runs its "start" when its turn comes. Stations and spawners put what is to run
-- under "func" (often a native function that ignores its argument); it gets the task. Nothing is
-- returned, so the task always starts, and then ends like a plain wait.
local CallTask = getClass("CallTask")
if CallTask then
    function CallTask:start()
        local func = self.func
        local kind = type(func)
        local meta = kind == "table" and getmetatable(func)
        if kind == "function" or (meta and meta.__call) then
            func(self)
        end
    end
end
