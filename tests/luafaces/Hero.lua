-- The Lua class "Hero" (base "KavCharacter"): no names of its own; the character's come from its
-- base.
return {
    class = "Hero",
    getters = {},
    setters = {},
    methods = {},
    aliases = {},
}
