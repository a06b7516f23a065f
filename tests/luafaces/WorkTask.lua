-- The Lua class "WorkTask" (base "Task"): the read-only "workObject".
return {
    class = "WorkTask",
    getters = { "workObject" },
    setters = {},
    methods = {},
    aliases = {},
}
