-- The Lua class "Task" (base "Modifier"): the task's own names; the modifier's come from its base.
return {
    class = "Task",
    getters = { "actor", "duration", "skippable", "skipped", "workTarget", "timer" },
    setters = { "actor", "duration", "skippable", "skipped" },
    methods = { "update" },
    aliases = {},
}
