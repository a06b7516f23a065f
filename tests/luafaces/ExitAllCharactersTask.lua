-- The Lua class "ExitAllCharactersTask" (base "Task"): no names of its own.
return {
    class = "ExitAllCharactersTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
