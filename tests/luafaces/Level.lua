-- The Lua class "Level": the input listener's names, then the level's own.
return {
    class = "Level",
    getters = {
        "selfInputActive", "childrenInputActive",
        "gameLayer", "event", "isGamePlayLevel", "selectedObject", "elapsedTime", "levelDuration",
        "elapsedTimeFraction", "music", "musicMood", "quickFade", "guiLayer", "systemLayer", "topLayer",
        "fadeLayer", "needsToAddLevelTime", "inStoryMode", "isPlaying", "defaultSection", "iconSection",
        "mouseOverObject", "triggerSystem", "isPaused",
    },
    setters = {
        "selfInputActive", "childrenInputActive", "inputActive",
        "timerActive", "allowSkipButton", "isGamePlayLevel", "selectedObject", "music", "musicMood",
        "quickFade", "gridPathTuringPenalty",
    },
    methods = {
        "resetInputState",
        "setMusicAndMood", "fadeMusic", "pauseMusic", "incPaused", "decPaused", "onMouseDown", "onMouseUp",
        "onClick", "onMessageClick", "handleTrigger", "resetSelectedObject", "cancelSelectedObject",
        "addShowObjectKeyword", "getObject", "getStation", "getSpriteExt", "getCharacter", "getQueueStation",
        "add", "startStory", "endStory", "getPointInMask", "getCharacters", "getObjects", "canWalkFromTo",
        "canWalkTo", "calcValue", "calcValueI", "targetToWorldPos", "hasResource",
    },
    aliases = {},
}
