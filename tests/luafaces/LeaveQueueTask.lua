-- The Lua class "LeaveQueueTask" (base "Task"): no names of its own.
return {
    class = "LeaveQueueTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
