-- The Lua class "SpriteExt" (base "Sprite"), in the order the class binds its members.
return {
    class = "SpriteExt",
    getters = {
        "floor", "fixedFloor", "overheadFloor", "currentAnimation", "baseAnimation", "animationFull",
        "defaultAnimation", "defaultSection", "calcSection", "defaultFrameTime", "currentFrameTime",
        "defaultCycles", "overhead", "worldFloor", "worldX", "worldY", "isPlayingAnimation",
        "isInfiniteAnimation", "isCyclingAnimation", "effect", "shadowResource", "shadowFloorOffset",
        "topLeft", "center", "scaledCenter", "scaledSpriteCenter", "screenTopLeft", "screenCenter",
        "floaterPosition", "allowAutoHorizontalFlip", "hintArrowPosition", "hintDialogPos",
        "introductionTextId", "retainFrame", "isInsidePriority",
    },
    setters = {
        "baseAnimation", "defaultAnimation", "defaultSection", "defaultFrameTime", "defaultCycles", "floor",
        "fixedFloor", "currentFrameTime", "currentCycles", "overheadPosition", "overheadParent",
        "overheadFrameTime", "overheadFloor", "floaterPosition", "floaterPositionX", "floaterPositionY",
        "locationByTarget", "effectEnabled", "effect", "shadowResource", "shadowVisible", "shadowFloorOffset",
        "allowAutoHorizontalFlip", "hintArrowPosition", "introductionTextId", "retainFrame", "isInsidePriority",
    },
    methods = {
        "calcSpriteObstructs", "canPlayAnimation", "playAnimation", "matchFrameTimeTo", "playDefaultAnimation",
        "playSample", "loopSample", "stopLoopSample", "def_isInside", "calcValue", "createOverhead",
        "removeOverhead", "linkNodeUnderAtFront", "finishCycleAnimation", "startEffect", "stopEffect",
        "setAppearance", "removeAppearance", "removeAllAppearances", "addTimedMultiplier", "addTimedAdder",
        "hasTimedMultiplier", "hasTimedAdder", "getTimedMultiplierDuration", "getTimedAdderDuration", "pop",
    },
    aliases = {},
}
