-- The Lua class "StationaryCharacter" (base "KavCharacter"): the staff member's spot, its return
-- switch, its kind and the class list the scripts keep on it.
return {
    class = "StationaryCharacter",
    getters = { "waitPosition", "stationaryActive", "helperType" },
    setters = { "waitPosition", "stationaryActive", "helperType", "disallowWorkAtPlaceClasses" },
    methods = { "resetStationaryTimer" },
    aliases = {},
}
