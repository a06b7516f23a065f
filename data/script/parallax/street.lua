-- script/parallax/street.lua: the street behind the shop window, two bands at their own speeds.
-- The far houses drift at a quarter of the object's speed; the near pavement moves at full speed,
-- and each time it wraps the scene counts a block gone by (scripts may read "blocksPassed").
-- A band shows two of its tiles, so the strip is as wide as the bands' pictures (1024): wider,
-- its right part would stand empty while the bands are scrolled.
return {
    width = 1024,
    height = 130,
    start = 1500,
    layers = {
        { class = "ParallaxLayer", name = "far", background = "street_far:street", speedMultiplier = 0.25 },
        { class = "ParallaxLayer", name = "near", background = "street_near:street", y = 90,
          trigger = function(scene, layer)
              scene.blocksPassed = (scene.blocksPassed or 0) + 1
          end },
    },
    init = function(scene)
        scene.blocksPassed = 0
    end,
}
