-- The Lua class "Character" (base "Object"): its own names, in the order the class binds them;
-- the object's come from its base.
return {
    class = "Character",
    getters = { "emotion", "direction", "station", "needsToExitForLevelEnd", "doWalkToLock" },
    setters = {
        "emotion", "direction", "needsToExitForLevelEnd", "doWalkToLock", "walkFrameDistanceHor",
        "walkFrameDistanceVer", "selectSound",
    },
    methods = { "resetQueueLink", "onComeToStation", "onEnterStation", "onLeaveStation" },
    aliases = {},
}
