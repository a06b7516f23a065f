-- The Lua class "UpdateFuncTask" (base "Task"): no names of its own; "func" is a plain field of
-- the task's table.
return {
    class = "UpdateFuncTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
