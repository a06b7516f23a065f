-- The shop shift's own names; Level's reach it through the base.
return {
    class = "KavLevel",
    getters = {
        "autoStartShift", "customerGroups", "inputEnabled", "hasShiftFinished", "score", "addLevelTime",
        "possibleProducts", "customProducts", "cleaner", "entertainer", "isShiftClosed", "star1Score",
        "star2Score", "star3Score", "endLevelDelay", "shiftstateShiftFinished", "shiftstateShiftFinishing",
        "isGuiAtSide", "getFocusLayer", "levelDuration",
    },
    setters = {
        "autoStartShift", "addLevelTime", "inputAlwaysEnabled", "endLevelDelay", "maximumScore",
        "playEndLevelSound", "cleaner", "entertainer", "showGuiBarsAfterShiftFinish",
    },
    methods = {
        "maxGroupSizeForHandler", "onProductsDelivered", "addPossibleProduct", "onInitialized", "getRoom",
        "getTray", "addTray", "mouseTick", "shiftStart", "shiftPendingFinish", "finishShift",
        "finishShiftCheck", "onShiftStartBegin", "onShiftStartEnd", "onShiftClose", "onShiftFinishEnd",
        "showClickToContinue", "hideClickToContinue", "showSkip", "hideSkip", "startGame", "isValidProduct",
        "isValidProductStart", "isValidProductOrStart", "getProductIconId", "foundMouse", "cutUpDress",
        "OnShiftStartEnd", "createScoreFloater", "spawnConscience", "removeConscience",
        -- The skip button's click (a Lua onClick) has no other way to the level's skip.
        "skipStory",
    },
    aliases = {
        { "onShiftStartEnd", "OnShiftStartEnd" },
    },
}
