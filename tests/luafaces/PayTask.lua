-- The Lua class "PayTask" (base "Task"): no names of its own.
return {
    class = "PayTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
