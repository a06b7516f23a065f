-- The Lua class "DirectionTask" (base "Task"): the facing "direction", read and write.
return {
    class = "DirectionTask",
    getters = { "direction" },
    setters = { "direction" },
    methods = {},
    aliases = {},
}
