-- Day 1's morning: a story told before the open shop (script/game.lua's storyLevel), played by
-- the shop's people. The hero walks in while the clerk waves with a chime, then the hero waits for
-- the player's click (left alone, a moment): the companion's scene "intro"
-- (script/animations/shift1_story_animations.lua), which the task system makes from a level
-- trigger and which holds the two from other work while it plays: the clerk's "tidy", queued as
-- the story starts, waits for its end. When the scene is over the story ends; once the clerk
-- has tidied up the level moves on. The skip button is offered only while the scene may be
-- skipped: never on its first showing, a second into it on a later one.
levelDesc = storyLevel(0)

local installStory = QV.loadfile("script/animations/story.lua")

-- A walk frame covers 24 units sideways and 16 up or down, as in the shop. The hero's type names
-- the section of its looks before its own description names the looks: a look composed while the
-- section is still unknown is remembered without it.
levelDesc.characterTypes = { default = { walkFrameDistanceHor = 24, walkFrameDistanceVer = 16 },
                             hero = { defaultSection = "hero" } }
-- The hero comes in from the street on the right, facing left; the clerk stands at her place in
-- her happy mood. Neither walks home when the level ends.
levelDesc.objects = {
    { class = "Character", name = "hero", traits = "hero", baseAnimation = "hero", x = 2150, y = 1400,
      defaultAnimation = "idle", direction = "left", needsToExitForLevelEnd = false },
    { class = "Character", name = "clerk", baseAnimation = "clerk", defaultSection = "clerk", x = 848, y = 1400,
      defaultAnimation = "idle", needsToExitForLevelEnd = false,
      init = function(self)
          self:setAppearance({ "mood", "happy", 8 })
          self:playDefaultAnimation()
      end,
      -- Tidying, she sways at twice her pace; done, the level may move on. The scene's tasks
      -- play their own animations.
      onTaskStart = function(self, task)
          if task.name == "tidy" then
              self:playAnimation({ "idle", -1, 75 })
          end
      end,
      onTaskFinished = function(self, task)
          if task.name == "tidy" then
              self:playDefaultAnimation()
              level:storyTidied()
          end
      end },
}

local introOver, tidied, done = false, false, false
local function moveOn()
    if done or not (introOver and tidied) then
        return
    end
    done = true
    level:shiftPendingFinish()
end
local function endIntro()
    if introOver then
        return
    end
    introOver = true
    level:endStory(true)
    moveOn()
end

-- The story starts as soon as the level stands, so that the skip button is offered from the first
-- frame on whenever something may be skipped.
levelDesc.onLevelInitialized = function(self)
    self:startStory(true, true)
    self:showClickToContinue(1000)
    -- Put away until the level offers it (the story started before the level's own start, whose
    -- end of story would have put it away).
    self:hideSkip()
    -- Without the builder no scene is made and the story ends at once.
    if type(installStory) == "function" then
        installStory(taskSystem)
    end
    local made = taskSystem:handleTrigger("animation", { name = "intro" })
        and taskSystem:getScriptedAnimation("intro")
    if not made then
        endIntro()
    end
    taskSystem:addTask({ class = "Task", name = "tidy", actor = "clerk", duration = 300 })
end
-- The level's story clock of storyLevel is not needed: the scene ends the story.
table.remove(levelDesc.children, 2)
-- The scene's own task takes the click that ends the wait; nothing else does.
levelDesc.onMouseUp = function()
    return true
end
levelDesc.onStoryAnimationFinished = function(self, name)
    if name == "intro" then
        endIntro()
    end
end
levelDesc.storyTidied = function(self)
    tidied = true
    moveOn()
end
-- The skip button has run the scene to its end already.
levelDesc.onStorySkipped = function()
    endIntro()
end

-- The street in front of the shop (script/parallax/street_level.lua), its passers-by crossing even
-- while the story holds everything else.
local addStreet = QV.loadfile("script/parallax/street_level.lua")
if type(addStreet) == "function" then
    addStreet(levelDesc, { spawnInStory = true })
end
