-- The Lua class "TaskSystem" (base "GameNode"): the skipping mode and the queueing, question and
-- cancelling methods, in the order the class binds them.
return {
    class = "TaskSystem",
    getters = { "skipping" },
    setters = { "skipping" },
    methods = {
        "addTask", "addTaskAtFront", "hasTaskFor", "hasAnyTaskFor", "cancelAllTasksFor", "abortWorkTasksFor",
        "cancelTask",
    },
    aliases = {},
}
