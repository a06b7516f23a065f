-- The Lua class "Grid" (base "Sprite"): the walk grid's own names; the sizes are read-only, their
-- setters taking and ignoring the value.
return {
    class = "Grid",
    getters = { "count", "gridWidth", "gridHeight", "cellWidth", "cellHeight" },
    setters = { "gridWidth", "gridHeight", "cellWidth", "cellHeight" },
    methods = { "isValid", "getNode" },
    aliases = {},
}
