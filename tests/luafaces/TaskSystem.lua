-- The Lua class "TaskSystem" (base "GameNode"): the skipping mode and the queueing, scripted
-- animation, question and cancelling methods, in the order the class binds them.
return {
    class = "TaskSystem",
    getters = { "skipping" },
    setters = { "skipping" },
    methods = {
        "addTask", "addTaskAtFront", "newAnimation", "hasTaskFor", "hasAnyTaskFor", "handleTrigger",
        "cancelAllTasksFor", "abortWorkTasksFor", "cancelTask", "getScriptedAnimation", "removeAnimation",
    },
    aliases = {},
}
