-- The Lua class "PlayAnimationTask" (base "Task"): the request's fields, "wait" and "loopSound",
-- each read and written, and "setInfinite".
return {
    class = "PlayAnimationTask",
    getters = { "animation", "cycles", "frameTime", "whenFinished", "reversed", "playDuringStory", "wait", "loopSound" },
    setters = { "animation", "cycles", "frameTime", "whenFinished", "reversed", "playDuringStory", "wait", "loopSound" },
    methods = { "setInfinite" },
    aliases = {},
}
