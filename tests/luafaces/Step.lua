-- The Lua class "Step" (base "LuaObject"): its own names, in the order the class binds them.
return {
    class = "Step",
    getters = { "productNames", "numProductsLeft", "numProducts", "deliveredProductNames", "originalProductNames" },
    setters = {},
    methods = { "countProduct", "addProduct", "removeProduct", "deliverAll" },
    aliases = {},
}
