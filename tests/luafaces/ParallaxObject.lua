-- The Lua class "ParallaxObject" (base "Object"): its own names, in the order the class binds
-- them; the object's come from its base.
return {
    class = "ParallaxObject",
    getters = { "speed" },
    setters = { "speed" },
    methods = { "getLayer" },
    aliases = {},
}
