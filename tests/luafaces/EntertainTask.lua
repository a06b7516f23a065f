-- The Lua class "EntertainTask" (base "WorkTask"): no names of its own.
return {
    class = "EntertainTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
