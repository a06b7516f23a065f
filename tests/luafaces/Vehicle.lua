-- The Lua class "Vehicle" (base "Object"): its own names, in the order the class binds them;
-- the object's come from its base.
return {
    class = "Vehicle",
    getters = {},
    setters = {},
    methods = { "openDoors", "showChild" },
    aliases = {},
}
