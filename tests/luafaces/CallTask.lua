-- The Lua class "CallTask" (base "Task"): no names of its own; "start" comes from the game's
-- scripts and "func" from the task's creator.
return {
    class = "CallTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
