-- The Lua class "ExitTask" (base "WorkTask"): no names of its own; "exit" and "exitIdx" are read
-- from the description.
return {
    class = "ExitTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
