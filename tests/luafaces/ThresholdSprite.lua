-- The Lua class "ThresholdSprite" (base "Sprite"): its own names, in the order the class binds
-- them; the sprite's come from its base.
return {
    class = "ThresholdSprite",
    getters = { "progress", "minProgress", "inverse" },
    setters = { "progress", "inverse", "canShowWhite", "canShowBlack" },
    methods = {},
    aliases = {},
}
