-- script/profile.lua: the profile panel of the day browser's scene and the dialog that names a new
-- profile. The panel shows the current profile (the global "player"): its name, the room and
-- the visit, the selected episode, shift and level, the furthest shift it may play and how far
-- its customers have walked. "New profile" asks for a name ("new_player"); "Next level" moves the
-- profile on by one level and saves the profiles.
-- showProfilePanel(scene) adds the panel once.

local font = "demoFont"
local ink = { r = 0.18, g = 0.30, b = 0.26 }
local white = { r = 1, g = 1, b = 1 }

local function line(name, y)
    return { class = "Label", name = name, font = font, x = 10, y = y, maxWidth = 252, wrapStyle = "truncate",
             text = "", color0 = ink }
end

-- The panel's four lines for the current profile; the first says so when there is none. A
-- profile of another class shows what it has, zeros for the rest.
function profileLines()
    if not player then
        return { QV.getText("PROFILE_NONE"), "", "", "" }
    end
    local function number(value)
        value = tonumber(value) or 0
        return value == value and value or 0
    end
    local stats = player.gameStats
    return {
        tostring(player:name()),
        string.format(QV.getText("PROFILE_ROOM"), tostring(player.room or ""), number(player.visitShift)),
        string.format(QV.getText("PROFILE_PLACE"), number(player.episode), number(player.shift), number(player.level),
                      number(player.getMaxShift and player:getMaxShift())),
        string.format(QV.getText("PROFILE_WALKED"), number(stats and stats.travelProgress)),
    }
end

-- A plain sprite, not a dialog, added after the scene's dialogs: a dialog opened after it would
-- hide its tooltips.
local panel = {
    class = "Sprite", name = "profilePanel", x = 744, y = 452, width = 272, height = 138, draw = "color",
    color = { r = 0.86, g = 0.93, b = 0.89 },
    children = {
        line("profileName", 4),
        line("profileRoom", 25),
        line("profilePlace", 46),
        line("profileWalked", 67),
        { class = "Button", name = "newProfile", x = 10, y = 92, image = "button", section = "ui",
          label = { font = font, textID = "PROFILE_NEW", color0 = white },
          onClick = function()
              local dialog = scene:createDialog("new_player")
              if dialog then
                  scene:openDialog(dialog)
              end
          end },
        { class = "Button", name = "nextLevel", x = 142, y = 92, image = "button", section = "ui",
          label = { font = font, textID = "PROFILE_NEXT", color0 = white },
          onClick = function()
              if player then
                  player:incLevel()
                  QV.savePlayer()
              end
          end },
    },
    -- Refreshed every frame: a new profile or the next level shows at once. While a name is
    -- asked for, the buttons step aside: a button under the pointer would take the typing.
    onTick = function(self)
        local lines = profileLines()
        for i, name in ipairs({ "profileName", "profileRoom", "profilePlace", "profileWalked" }) do
            self:getChild(name).text = lines[i]
        end
        local naming = scene:getChild("input_name") ~= nil
        self:getChild("newProfile").visible = not naming
        self:getChild("nextLevel").visible = not naming
    end,
}

function showProfilePanel(owner)
    if not owner:getChild("profilePanel") then
        owner:newChild(panel)
    end
end

-- The name of a new profile. Without profiles the cancel button leaves, and OK moves under the
-- middle of the field.
dialogs.new_player = {
    class = "NameInputDialog", name = "new_player", width = 440, height = 190, centerOnScreen = true,
    components = {
        { class = "Sprite", name = "background", width = 440, height = 190, draw = "color",
          color = { r = 0.93, g = 0.96, b = 0.90 } },
        { class = "Label", name = "HEADER", font = font, x = 24, y = 18, textID = "NEW_PLAYER_HEADER", textSize = 27,
          color0 = ink },
        { class = "BorderSprite", name = "nameFrame", x = 220, y = 64, anchor = "top", width = 300, height = 44,
          image = "frame", section = "ui", autoSize = false, borderLeft = 10, borderRight = 10, borderTop = 10,
          borderBottom = 10 },
        { class = "InputLabel", name = "input_name", x = 220, y = 74, anchor = "top", width = 276, height = 26,
          maxLength = 12, label = { class = "Label", font = font, text = "", color0 = ink } },
        { class = "Button", name = "BUTTON_OK", x = 80, y = 130, image = "button", section = "ui",
          label = { font = font, textID = "NEW_PLAYER_OK", color0 = white } },
        { class = "Button", name = "BUTTON_CANCEL", x = 240, y = 130, image = "button", section = "ui",
          label = { font = font, textID = "NEW_PLAYER_CANCEL", color0 = white } },
    },
}
