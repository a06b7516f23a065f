-- The Lua class "OrderTask" (base "Task"): no names of its own.
return {
    class = "OrderTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
