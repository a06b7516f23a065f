-- The Lua class "QueueTask" (base "WorkTask"): no names of its own.
return {
    class = "QueueTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
