-- The Lua class "PedestrianSpawner" (base "Object"): its own names, in the order the class binds
-- them (write-only properties); the object's come from its base.
return {
    class = "PedestrianSpawner",
    getters = {},
    setters = {
        "minSpawnDelay", "randomSpawnDelay", "minWalkSpeed", "randomWalkSpeed", "spawnInStory", "characters",
        "spawnPositions", "endPositions",
    },
    methods = {},
    aliases = {},
}
