-- The Lua class "LuaTask" (base "Task"): no names of its own; its set-up keeps the described
-- "start", "update", "finish", "cancel" and "click" functions itself.
return {
    class = "LuaTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
