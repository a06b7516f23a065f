-- The Lua class "Object" (base "SpriteExt"): the actor's members first, then the object's own,
-- in the order the class binds them. Two names of one alias are one function.
return {
    class = "Object",
    getters = {
        "workPos", "workTarget", "selected", "clickable", "inputActive", "doHighlight", "blinkLikeProduct",
        "highlighted", "isDown", "stock", "maxStock", "displayStock", "usesStock", "workTaskCount",
        "pendingWorkTaskWithCount", "alwaysLockObstructPoints", "highlightTargetAlpha", "order", "hasWorkTask",
        "orderMaxHorizontalSlotCount", "playIdleAnimations", "productGroup", "productPlace", "productPart",
        "productChoice",
    },
    setters = {
        -- The actor's.
        "acceptingTasks",
        "selected", "isInside", "clickable", "doHighlight", "blinkLikeProduct", "workPos", "positionLock",
        "obstructs", "highlighted", "isDown", "highlightSound", "stock", "maxStock", "stockAndDisplay",
        "stockPos", "cursorType", "alwaysLockObstructPoints", "highlightTargetAlpha", "orderMaxSlotCount",
        "orderMaxHorizontalSlotCount", "playIdleAnimations", "productGroup", "productPlace", "productPart",
    },
    methods = {
        -- The actor's.
        "acceptsTask", "onTaskAssigned", "onTaskStart", "default_onTaskUpdate", "onTaskFinishing",
        "onTaskFinished", "onTaskCancel", "cancelTasks", "cancelCurrentTask",
        "onCreate", "onLink", "cpp_onLevelInitialized", "onMouseDown", "onMouseUp", "onMouseEnter",
        "onMouseLeave", "onClick", "cpp_onClick", "onMessageClick", "cpp_onWorkStart", "onWorkStart",
        "default_onWorkUpdate", "cpp_onWorkFinish", "onWorkFinish", "cpp_onWorkCancel", "onWorkCancel",
        "cpp_onWorkClick", "onWorkClick", "cpp_getWorkCharacter", "handleTrigger", "updateAppearance",
        "calcMessagePosition", "incStock", "decStock", "incDisplayStock", "decDisplayStock", "resetStock",
        "onStockChange", "createOrder", "removeOrder", "updateOrderOverhead", "addObjectToController",
        "removeObjectFromController",
    },
    aliases = {
        { "onClick", "cpp_onClick" },
        { "cpp_onWorkStart", "onWorkStart" },
        { "cpp_onWorkFinish", "onWorkFinish" },
        { "cpp_onWorkCancel", "onWorkCancel" },
        { "cpp_onWorkClick", "onWorkClick" },
    },
}
