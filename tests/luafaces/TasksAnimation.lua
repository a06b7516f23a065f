-- The Lua class "TasksAnimation" (base "ModifierGroup"): three write-only switches and the actors.
return {
    class = "TasksAnimation",
    getters = {},
    setters = { "exclusive", "animSkippable", "allowAutoSkip" },
    methods = { "getActors" },
    aliases = {},
}
