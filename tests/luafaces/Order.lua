-- The Lua class "Order" (base "LuaObject"): its own names, in the order the class binds them;
-- "setup" comes from its base.
return {
    class = "Order",
    getters = { "currentStep", "allDeliveredProductNames" },
    setters = {},
    methods = { "countProduct", "deliver", "countItemsToDeliver" },
    aliases = {},
}
