-- The Lua class "CustomerGroup" (base "GameNode"): its own names, in the order the class binds
-- them; the node's come from its base.
return {
    class = "CustomerGroup",
    getters = { "mood", "main", "place" },
    setters = { "mood", "place" },
    methods = { "addCustomer", "onInitialized", "resetMoodDropTimer", "playAnimation" },
    aliases = {},
}
