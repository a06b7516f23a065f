-- The scripted scenes of day 1's morning (script/levels/shift1_story.lua), in the form that
-- script/animations/story.lua builds.
animationsDesc = {
    -- The intro: the hero walks in from the street while the clerk waves, a chime looping with
    -- her wave, then sways twice; the hero waits for the player's click (left alone, 2 s). The player may skip
    -- it only once it has been seen and only a second into it. While it plays, the two do nothing
    -- else: work queued for them waits.
    { name = "intro", animSkippable = false, actors = { "hero", "clerk" }, lanes = {
        {
            { class = "WalkToTask", name = "walkIn", actor = "hero", target = { 1400, 1400 },
              playDefaultOnFinish = true, directionOnFinish = "left" },
            { class = "LuaTask", name = "waitForClick", actor = "hero",
              update = function(self, dt)
                  self.waited = (self.waited or 0) + dt
                  return self.clicked or self.waited >= 2000
              end,
              click = function(self)
                  self.clicked = true
                  return true
              end },
        },
        {
            { class = "PlayAnimationTask", name = "wave", actor = "clerk", animation = "wave", cycles = -1,
              frameTime = 200, loopSound = "blip", duration = 1200, playDuringStory = true },
            -- Two sways, and she stands as she does by default: so a skip leaves her as the
            -- end of the scene does.
            { class = "PlayAnimationTask", name = "sway", actor = "clerk", animation = "idle", cycles = 2,
              frameTime = 150, whenFinished = "default", wait = true, playDuringStory = true },
        },
    } },
}
