-- script/progress.lua: what a profile reads while it loads: the levels of the story, the prices
-- of the fabrics, the attention unlocks, the hint and feed definitions and the distance scale of
-- the statistics. It runs in the "Lua" component, before the profile store reads the profiles.

-- One episode in the boutique: four shifts, each a story level, then a playable one. Level
-- scripts are looked for under script/levels/ (script/game.lua builds their levels).
episodeLevels = {
    { room = "boutique", shifts = {
        { { "shift1_story.lua", story = true }, { "shift1_open.lua" } },
        { { "shift2_story.lua", story = true }, { "shift2_open.lua" } },
        { { "shift3_story.lua", story = true }, { "shift3_open.lua" } },
        { { "shift4_story.lua", story = true }, { "shift4_open.lua" } },
    } },
}

-- Fabrics a profile may buy: free ones (0 or "0"), one without a price (free as well) and one
-- for 25 coins.
CoinUnlocks = {
    cotton = { price = 0 },
    linen = { price = "0" },
    felt = {},
    silk = { price = 25 },
}

-- Screen pixels a customer walks per metre.
pixelsPerMeter = 100

-- The shop's groups of wares; those with an upgrade group count towards the upgrade trophy.
-- A room's own entry (by its name) lists the upgrades a level of that room applies once bought:
-- in the boutique, the wall hanging of the "decor" group (script/levels/shift1_open.lua) brings
-- the day's new pieces sooner and keeps the shop open 10 s longer.
shopDesc = {
    hats = { { upgradeGroup = "hats" }, { upgradeGroup = "" } },
    racks = { { upgradeGroup = "racks" }, { upgradeGroup = "racks" } },
    counter = { { upgradeGroup = "" } },
    boutique = {
        { upgradeGroup = "decor",
          valueMultipliers = { spawnDelay = { value = 0.8 } },
          valueAdders = { closeDelay = { value = 10000 } } },
    },
}

-- Attention points at which the boutique gains an item.
AttentionUnlocks = {
    { points = 100, item = "lamp" },
    { points = 300, item = "sofa" },
}

-- Hints: how they are shown, what the dialog hints say and where the arrows point.
HintsSettings = { maxPerShift = 3, delay = 4000 }
DialogHints = {
    first_customer = { text = "HINT_FIRST_CUSTOMER" },
    first_sale = { text = "HINT_FIRST_SALE" },
}
ArrowHints = {
    counter = { target = "counter", text = "HINT_COUNTER" },
    -- The hero's guidance through an order: the customer who waits for it, each ingredient still
    -- to make (the first one of a compound first) and what refills an empty dispenser.
    DeliverToCustomer = { text = "HINT_DELIVER_TO_CUSTOMER" },
    MakeIngredient = { text = "HINT_MAKE_INGREDIENT" },
    MakeCompoundIngredient = { text = "HINT_MAKE_COMPOUND_INGREDIENT" },
    Restock = { text = "HINT_RESTOCK" },
}

-- The in-game feed's entries by id; a fabric bought posts "unlocked_" followed by its name.
FeedData = {
    hello = { text = "FEED_HELLO" },
    unlocked_silk = { text = "FEED_SILK" },
}
