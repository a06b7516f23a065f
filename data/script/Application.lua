-- script/Application.lua: the components the program runs, created in this order at start-up.
-- Each entry's "name" picks the component; its other keys are that component's options.
-- Entries marked onlyDev = true are skipped by the shipped program. The program shows the scene
-- "splash" (script/game.lua) once everything is up.

-- The volumes new settings start with; saved settings replace them.
defaultMusicVolume = 0.7
defaultSoundVolume = 0.8

return {
    { name = "Application", gameId = "Boutique", language = "English", gameVersion = "0.1.0" },
    { name = "CheckInstance" },
    -- A fixed seed replays a session; as a developer-only seed it is ignored here and the
    -- generator is seeded from the clock.
    { name = "Random", seed = { value = 20240611, onlyDev = true } },
    -- Further packages and folders, searched before the working folder, the last one first.
    { name = "ArchiveManager", archives = {} },
    -- The language folder (English.lproj) and its packages, searched before everything above.
    { name = "AddLocalisedPackages" },
    -- The tree comes first, so that the scripts below (and those "RunScripts" runs) can build
    -- under "gameTree".
    { name = "GameTree" },
    { name = "Lua", files = {
        { file = "script/texts.lua" },
        { file = "script/scenes.lua" },
        -- The game's scenes, dialogs and level building blocks.
        { file = "script/game.lua" },
        -- What the task classes leave to the scripts (after the classes are registered).
        { file = "script/tasks.lua" },
        { file = "script/profile.lua" },
        -- What the profiles read while the store loads them (below).
        { file = "script/progress.lua" },
        { file = "script/painters.lua" },
        { file = "script/particles.lua" },
        { file = "script/devtools.lua", onlyDev = true },
    } },
    { name = "AnimTree" },
    { name = "TaskManager", maxFps = 60 },

    -- Components that follow: window, graphics, input, scenes, sound, profiles, analytics.
    { name = "SettingsManager" },
    { name = "PlayerManager" },
    { name = "GameWindow", width = 1024, height = 768, minAspectRatio = 4 / 3, maxAspectRatio = 16 / 9 },
    { name = "HardwareCheck" },
    { name = "Renderer" },
    { name = "InputHandler" },
    { name = "SceneManager" },
    { name = "CheatManager" },
    -- After the renderer, which makes the images the lists name; then the lists' scripts run
    -- (the demo's picture among them), with the window, the renderer and the resources ready.
    -- Before the resources: it registers the sound and stream kinds the list names.
    { name = "SoundManager" },
    { name = "ResourceManager", file = "script/resources.lua" },
    { name = "RunScripts" },
    -- Tooltips over the tree, in a framed label in the demo font (after the resources, which
    -- hold the font).
    { name = "Tooltip", showDelay = 600, removeDelay = 6000,
      renderer = { class = "ToolTipLabel", font = "demoFont", maxWidth = 240, color0 = { r = 0, g = 0, b = 0 } } },
    { name = "ParticleManager" },
    -- No analytics uploader and no telemetry outside developer builds: the demo sends nothing.
    { name = "DataGatherer", onlyDev = true },
    { name = "Tracker", uploaders = {} },
}
