-- The Lua class "RequestAttentionTask" (base "Task"): no names of its own.
return {
    class = "RequestAttentionTask",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
