-- script/parallax/street.lua: the street behind the shop window, two bands at their own speeds.
-- The far houses drift at a quarter of the object's speed; the near pavement moves at full speed,
-- and each time it wraps the scene counts a block gone by (scripts may read "blocksPassed").
return {
    width = 2048,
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
