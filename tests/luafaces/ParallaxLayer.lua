-- The Lua class "ParallaxLayer" (base "Sprite"): its own names, in the order the class binds
-- them; the sprite's come from its base.
return {
    class = "ParallaxLayer",
    getters = { "speedMultiplier", "spacing" },
    setters = { "speedMultiplier", "spacing" },
    methods = {},
    aliases = {},
}
