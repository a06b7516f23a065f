-- The Lua class "WalkToTask" (base "Task"): its own names, in the order the class binds them;
-- the task's come from its base. "straight" and "newAnimationWalkSpeed" are plain fields.
return {
    class = "WalkToTask",
    getters = { "playDefaultOnFinish", "ignoreBlocking", "directionOnFinish" },
    setters = { "playDefaultOnFinish", "ignoreBlocking", "directionOnFinish", "target" },
    methods = {},
    aliases = {},
}
