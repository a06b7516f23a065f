-- script/painters.lua: three dialogs whose backgrounds are painted from small images instead of
-- being pictures of their own: a nine-part frame round a flat centre ("DialogPainter"), the same
-- frame over a centre picture that the side edges overlap ("KavPainter"), and a panel whose
-- corners a mask rounds ("SartPainter"). The parts, the picture and the mask are written by the
-- build into data/images/ (tools/images/). showPainterDialogs(scene) opens them side by side in
-- the free strip along the top of the shop; they take no input, so the shop stays usable.

local frameParts = { "painter_0", "painter_1", "painter_2", "painter_3", "painter_4", "painter_5", "painter_6",
                     "painter_7", "painter_8" }

-- The nine parts with another centre ("" leaves the centre to the painter's colour).
local function partsWithCentre(centre)
    local parts = {}
    for i, name in ipairs(frameParts) do
        parts[i] = name
    end
    parts[5] = centre
    return parts
end

-- A dialog at (x, y) that only shows its painted background. minWidth and minHeight come after
-- the painter in a dialog's description, so the painter fits them.
local function paintedDialog(name, x, y, width, height, painter)
    return { class = "Dialog", name = name, x = x, y = y, minWidth = width, minHeight = height, coverColor = 0,
             modal = false, inputActive = false, painter = painter }
end

dialogs.painterFrame = paintedDialog("painterFrame", 16, 6, 200, 90, {
    class = "DialogPainter", section = "painters", images = partsWithCentre(""),
    centerColor = 0xFF4A6FA5, bounds = { 16, 16, 16, 16 },
})

dialogs.painterPicture = paintedDialog("painterPicture", 240, 6, 180, 96, {
    class = "KavPainter", section = "painters", images = partsWithCentre("painter_picture"),
    sides_offset_x = 4, sides_offset_y = 4,
})

dialogs.painterRounded = paintedDialog("painterRounded", 436, 6, 200, 96, {
    class = "SartPainter", section = "painters", images = { "", "", "", "painter_3", "", "painter_5" },
    centerColor = 0xFFB5EAD7, cornermask = "painter_mask:painters",
})

-- Opens the three painted dialogs over the scene, once.
function showPainterDialogs(scene)
    for _, name in ipairs({ "painterFrame", "painterPicture", "painterRounded" }) do
        if not scene:getChild(name) then
            scene:openDialog(scene:createDialog(name))
        end
    end
end
