-- The Lua class "OrderBalloon" (base "SpriteExt"): its own names, in the order the class binds
-- them; the level sprite's come from its base.
return {
    class = "OrderBalloon",
    getters = { "maxSlotCount" },
    setters = { "maxSlotCount", "slots" },
    methods = { "autoSize", "update", "createQuickBonusFill", "setQuickBonusProgress", "removeQuickBonusFill" },
    aliases = {},
}
