-- The Lua class "KavCharacter" (base "Character"): its own names; the character's come from its
-- base.
return {
    class = "KavCharacter",
    getters = { "gender" },
    setters = { "gender" },
    methods = {},
    aliases = {},
}
