-- The demo game's resource list: what the resource manager may load by name, and the scripts it
-- runs once everything is ready. The particle files, the images and the font are written by the
-- build into data/particles/, data/images/ and data/fonts/ (tools/particles/, tools/images/ and
-- tools/fonts/).
resourceList = {
    sparkle = { class = "Pyro", id = "sparkle", file = "particles/sparkle.pyro", sections = "particles" },
    celebration = { class = "Pyro", id = "celebration", file = "particles/celebration.pyro", sections = "particles" },
    trail = { class = "Pyro", id = "trail", file = "particles/trail.pyro", sections = "particles" },

    -- An RGB garment; images/garment_.png beside it gives it the shape of a shirt.
    garment = { class = "Image", id = "garment", file = "images/garment.png", sections = "shop" },
    -- The shop sign's four looks, side by side in one sheet.
    sign = { class = "Image", id = "sign", file = "images/sign.png", sections = "shop", cols = 4, frames = 4 },
    rug = { class = "Image", id = "rug", file = "images/rug.jpg", sections = "shop" },
    -- A lamp glowing up and down: four frames in a row, stepped through by the demo.
    lamp = { class = "Image", id = "lamp", file = "images/lamp.png", sections = "shop", cols = 4, frames = 4 },
    -- The welcome dialog's button (normal, highlighted, pressed, disabled) and a nine-slice frame.
    button = { class = "Image", id = "button", file = "images/button.png", sections = "ui", cols = 4, frames = 4 },
    frame = { class = "Image", id = "frame", file = "images/frame.png", sections = "ui" },
    -- The settings panel: the switches' eight looks (unchecked, then checked), the music slider's
    -- track, its thumb and its step buttons (four looks each).
    switch = { class = "Image", id = "switch", file = "images/switch.png", sections = "ui", cols = 8, frames = 8 },
    track = { class = "Image", id = "track", file = "images/track.png", sections = "ui" },
    thumb = { class = "Image", id = "thumb", file = "images/thumb.png", sections = "ui", cols = 4, frames = 4 },
    step = { class = "Image", id = "step", file = "images/step.png", sections = "ui", cols = 4, frames = 4 },
    -- The level's copies of the showcase's pictures (section "store"), twice as large for the
    -- level's 2048 x 1536 design size: the window display's garment (with its alpha companion),
    -- the sign, the lamp and the rug of the wall, the buttons on the shop floor and the head-up
    -- bar, and the hidden mouse's sign.
    store_garment = { class = "Image", id = "garment", file = "images/store_garment.png", sections = "store" },
    store_sign = { class = "Image", id = "sign", file = "images/store_sign.png", sections = "store", cols = 4, frames = 4 },
    store_rug = { class = "Image", id = "rug", file = "images/store_rug.jpg", sections = "store" },
    store_lamp = { class = "Image", id = "lamp", file = "images/store_lamp.png", sections = "store", cols = 4, frames = 4 },
    store_button = { class = "Image", id = "button", file = "images/store_button.png", sections = "store", cols = 4,
                     frames = 4 },
    store_thumb = { class = "Image", id = "thumb", file = "images/store_thumb.png", sections = "store", cols = 4,
                    frames = 4 },
    -- The open shop's scenery: a rack and a counter standing one before the other, a plant, the
    -- bell the player rings and the note it shows.
    shop_rack = { class = "Image", id = "shop_rack", file = "images/shop_rack.png", sections = "level" },
    shop_counter = { class = "Image", id = "shop_counter", file = "images/shop_counter.png", sections = "level" },
    shop_plant = { class = "Image", id = "shop_plant", file = "images/shop_plant.png", sections = "level" },
    shop_bell = { class = "Image", id = "shop_bell", file = "images/shop_bell.png", sections = "level" },
    shop_note = { class = "Image", id = "shop_note", file = "images/shop_note.png", sections = "level" },
    -- The open shop's clerk (section "clerk"): her looks by name (base, animation, mood and side
    -- in the order the images exist), the right walk drawn mirrored for the left one, shadows of
    -- a shorter name, the apron drawn over her idle frames, and the bag over the counter.
    clerk = { class = "Image", id = "clerk", file = "images/clerk.png", sections = "clerk" },
    clerk_idle_happy = { class = "Image", id = "clerk_idle_happy", file = "images/clerk_idle_happy.png",
                         sections = "clerk", cols = 4, frames = 4 },
    clerk_wave = { class = "Image", id = "clerk_wave", file = "images/clerk_wave.png", sections = "clerk", cols = 2,
                   frames = 2 },
    clerk_happy_walk_right = { class = "Image", id = "clerk_happy_walk_right", file = "images/clerk_happy_walk_right.png",
                               sections = "clerk", cols = 4, frames = 4 },
    clerk_shadow = { class = "Image", id = "clerk_shadow", file = "images/clerk_shadow.png", sections = "clerk" },
    clerk_idle_shadow = { class = "Image", id = "clerk_idle_shadow", file = "images/clerk_idle_shadow.png",
                          sections = "clerk" },
    ["clerk_idle_happy_apron=clerk_idle_happy"] = { class = "Image", id = "clerk_idle_happy_apron=clerk_idle_happy",
                                                    file = "images/clerk_apron.png", sections = "clerk", cols = 4,
                                                    frames = 4 },
    -- The hero (section "hero"), and its shadow; its looks per facing follow the list.
    hero = { class = "Image", id = "hero", file = "images/hero.png", sections = "hero" },
    hero_shadow = { class = "Image", id = "hero_shadow", file = "images/hero_shadow.png", sections = "hero" },
    icon_bag = { class = "Image", id = "icon_bag", file = "images/icon_bag.png", sections = "gamescene", cols = 2,
                 frames = 2 },
    -- The bag the pointer carries over the window display, in the window's units.
    cursor_bag = { class = "Image", id = "cursor_bag", file = "images/cursor_bag.png", sections = "gamescene", cols = 2,
                   frames = 2 },
    -- The hero's tray of three (the frame's picture) and the mouse hidden in the open shop (the step
    -- buttons' four looks), both twice as large for the level's design size.
    tray3 = { class = "Image", id = "tray3", file = "images/store_tray.png", sections = "gamescene" },
    mouse = { class = "Image", id = "mouse", file = "images/store_mouse.png", sections = "level", cols = 4, frames = 4 },
    -- The tag an open shop's object shows its stock on: one frame per count, 0 to 9.
    item_count = { class = "Image", id = "item_count", file = "images/item_count.png", sections = "gamescene",
                   cols = 10, frames = 10 },
    -- The head-up bar's pieces, in the bottom form and the "side_" form: the second bar, the score
    -- fill, the star indicators (unlit and lit), the clock's face, past face and hand.
    gui_bar = { class = "Image", id = "gui_bar", file = "images/gui_bar.png", sections = "gamescene" },
    side_gui_bar = { class = "Image", id = "side_gui_bar", file = "images/side_gui_bar.png", sections = "gamescene" },
    money_bar_goal = { class = "Image", id = "money_bar_goal", file = "images/money_bar_goal.png", sections = "gamescene" },
    side_money_bar_goal = { class = "Image", id = "side_money_bar_goal", file = "images/side_money_bar_goal.png", sections = "gamescene" },
    star1 = { class = "Image", id = "star1", file = "images/star1.png", sections = "gamescene", cols = 2, frames = 2 },
    star2 = { class = "Image", id = "star2", file = "images/star2.png", sections = "gamescene", cols = 2, frames = 2 },
    star3 = { class = "Image", id = "star3", file = "images/star3.png", sections = "gamescene", cols = 2, frames = 2 },
    side_star1 = { class = "Image", id = "side_star1", file = "images/side_star1.png", sections = "gamescene", cols = 2, frames = 2 },
    side_star2 = { class = "Image", id = "side_star2", file = "images/side_star2.png", sections = "gamescene", cols = 2, frames = 2 },
    side_star3 = { class = "Image", id = "side_star3", file = "images/side_star3.png", sections = "gamescene", cols = 2, frames = 2 },
    clock_frame = { class = "Image", id = "clock_frame", file = "images/clock_frame.png", sections = "gamescene" },
    clock_frame_past = { class = "Image", id = "clock_frame_past", file = "images/clock_frame_past.png", sections = "gamescene" },
    clock_pointer = { class = "Image", id = "clock_pointer", file = "images/clock_pointer.png", sections = "gamescene" },
    -- The open shop's product icons (its level's icon section): what its racks can make.
    productskirt = { class = "Image", id = "productskirt", file = "images/product_skirt.png", sections = "shop_icons" },
    ["productskirt+red"] = { class = "Image", id = "productskirt+red", file = "images/product_skirt_red.png",
                             sections = "shop_icons" },
    productribbon = { class = "Image", id = "productribbon", file = "images/product_ribbon.png", sections = "shop_icons" },
    productgown = { class = "Image", id = "productgown", file = "images/product_gown.png", sections = "shop_icons" },
    -- The open shop's ingredient buttons, one per product its customers order.
    ingredient_scarf = { class = "Image", id = "ingredient_scarf", file = "images/ingredient_scarf.png", sections = "level" },
    ingredient_hat = { class = "Image", id = "ingredient_hat", file = "images/ingredient_hat.png", sections = "level" },
    ingredient_belt = { class = "Image", id = "ingredient_belt", file = "images/ingredient_belt.png", sections = "level" },
    ingredient_bag = { class = "Image", id = "ingredient_bag", file = "images/ingredient_bag.png", sections = "level" },
    -- The order balloon's frame, pointer, truncation marker and attention meter; product icons
    -- for the rack's order (looked up as "icon" + the stored name); the regular male customer's
    -- ordering strip and the pictures of his traits and clothing drawn over it.
    ["balloon_topleft"] = { class = "Image", id = "balloon_topleft", file = "images/balloon_topleft.png", sections = "gamescene" },
    ["balloon_top"] = { class = "Image", id = "balloon_top", file = "images/balloon_top.png", sections = "gamescene" },
    ["balloon_topright"] = { class = "Image", id = "balloon_topright", file = "images/balloon_topright.png", sections = "gamescene" },
    ["balloon_left"] = { class = "Image", id = "balloon_left", file = "images/balloon_left.png", sections = "gamescene" },
    ["balloon_middle"] = { class = "Image", id = "balloon_middle", file = "images/balloon_middle.png", sections = "gamescene" },
    ["balloon_right"] = { class = "Image", id = "balloon_right", file = "images/balloon_right.png", sections = "gamescene" },
    ["balloon_bottomleft"] = { class = "Image", id = "balloon_bottomleft", file = "images/balloon_bottomleft.png", sections = "gamescene" },
    ["balloon_bottom"] = { class = "Image", id = "balloon_bottom", file = "images/balloon_bottom.png", sections = "gamescene" },
    ["balloon_bottomright"] = { class = "Image", id = "balloon_bottomright", file = "images/balloon_bottomright.png", sections = "gamescene" },
    ["balloon_topleft_bonus"] = { class = "Image", id = "balloon_topleft_bonus", file = "images/balloon_topleft_bonus.png", sections = "gamescene" },
    ["balloon_top_bonus"] = { class = "Image", id = "balloon_top_bonus", file = "images/balloon_top_bonus.png", sections = "gamescene" },
    ["balloon_topright_bonus"] = { class = "Image", id = "balloon_topright_bonus", file = "images/balloon_topright_bonus.png", sections = "gamescene" },
    ["balloon_left_bonus"] = { class = "Image", id = "balloon_left_bonus", file = "images/balloon_left_bonus.png", sections = "gamescene" },
    ["balloon_middle_bonus"] = { class = "Image", id = "balloon_middle_bonus", file = "images/balloon_middle_bonus.png", sections = "gamescene" },
    ["balloon_right_bonus"] = { class = "Image", id = "balloon_right_bonus", file = "images/balloon_right_bonus.png", sections = "gamescene" },
    ["balloon_bottomleft_bonus"] = { class = "Image", id = "balloon_bottomleft_bonus", file = "images/balloon_bottomleft_bonus.png", sections = "gamescene" },
    ["balloon_bottom_bonus"] = { class = "Image", id = "balloon_bottom_bonus", file = "images/balloon_bottom_bonus.png", sections = "gamescene" },
    ["balloon_bottomright_bonus"] = { class = "Image", id = "balloon_bottomright_bonus", file = "images/balloon_bottomright_bonus.png", sections = "gamescene" },
    ["balloon_pointer1"] = { class = "Image", id = "balloon_pointer1", file = "images/balloon_pointer1.png", sections = "gamescene" },
    ["order_truncate"] = { class = "Image", id = "order_truncate", file = "images/order_truncate.png", sections = "gamescene" },
    ["attention_balloon_full"] = { class = "Image", id = "attention_balloon_full", file = "images/attention_balloon_full.png", sections = "gamescene" },
    ["attention_balloon_empty"] = { class = "Image", id = "attention_balloon_empty", file = "images/attention_balloon_empty.png", sections = "gamescene" },
    ["icon#scarf"] = { class = "Image", id = "icon#scarf", file = "images/order_icon_scarf.png", sections = "shop_icons" },
    ["icon#hat"] = { class = "Image", id = "icon#hat", file = "images/order_icon_hat.png", sections = "shop_icons" },
    ["icon#belt"] = { class = "Image", id = "icon#belt", file = "images/order_icon_belt.png", sections = "shop_icons" },
    ["icon#bag"] = { class = "Image", id = "icon#bag", file = "images/order_icon_bag.png", sections = "shop_icons" },
    ["customer-regular_male_order_down"] = { class = "Image", id = "customer-regular_male_order_down", file = "images/customer_male_order.png", sections = "gamescene", cols = 2, frames = 2 },
    ["customer-regular_male_order_traits_skin=tan"] = { class = "Image", id = "customer-regular_male_order_traits_skin=tan", file = "images/customer_order_skin.png", sections = "gamescene", cols = 2, frames = 2 },
    ["customer-regular_male_order_traits_hair=brown"] = { class = "Image", id = "customer-regular_male_order_traits_hair=brown", file = "images/customer_order_hair.png", sections = "gamescene", cols = 2, frames = 2 },
    ["customer-regular_male_order_clothing_shoes=black"] = { class = "Image", id = "customer-regular_male_order_clothing_shoes=black", file = "images/customer_order_shoes.png", sections = "gamescene", cols = 2, frames = 2 },
    ["customer-regular_male_order_clothing_pants=blue"] = { class = "Image", id = "customer-regular_male_order_clothing_pants=blue", file = "images/customer_order_pants.png", sections = "gamescene", cols = 2, frames = 2 },
    ["customer-regular_male_order_clothing_tshirt=red"] = { class = "Image", id = "customer-regular_male_order_clothing_tshirt=red", file = "images/customer_order_tshirt.png", sections = "gamescene", cols = 2, frames = 2 },
    -- The frame painters' demo: nine parts of a frame (corners, edges, centre tile, row by row), a
    -- centre picture and a corner mask rounded at its four corners.
    painter_0 = { class = "Image", id = "painter_0", file = "images/painter_0.png", sections = "painters" },
    painter_1 = { class = "Image", id = "painter_1", file = "images/painter_1.png", sections = "painters" },
    painter_2 = { class = "Image", id = "painter_2", file = "images/painter_2.png", sections = "painters" },
    painter_3 = { class = "Image", id = "painter_3", file = "images/painter_3.png", sections = "painters" },
    painter_4 = { class = "Image", id = "painter_4", file = "images/painter_4.png", sections = "painters" },
    painter_5 = { class = "Image", id = "painter_5", file = "images/painter_5.png", sections = "painters" },
    painter_6 = { class = "Image", id = "painter_6", file = "images/painter_6.png", sections = "painters" },
    painter_7 = { class = "Image", id = "painter_7", file = "images/painter_7.png", sections = "painters" },
    painter_8 = { class = "Image", id = "painter_8", file = "images/painter_8.png", sections = "painters" },
    painter_picture = { class = "Image", id = "painter_picture", file = "images/painter_picture.png",
                        sections = "painters" },
    painter_mask = { class = "Image", id = "painter_mask", file = "images/painter_mask.png", sections = "painters" },

    -- Our own tones, written by the build into data/sounds/ (tools/sound/): a chime the demo
    -- loops, a blip its sound node plays, and a music loop for the scenes.
    chime = { class = "Sound", id = "chime", file = "sounds/chime.ogg", sections = "sounds", volume = 0.4 },
    blip = { class = "Sound", id = "blip", file = "sounds/blip.ogg", sections = "sounds" },
    music = { class = "Stream", id = "music", file = "sounds/music-loop.ogg", sections = "sounds", volume = 0.6 },
    -- Three bells in MP3 and a harp's notes in M4A, which the settings panel's "TONES" plays.
    bells = { class = "Sound", id = "bells", file = "sounds/bells.mp3", sections = "sounds" },
    harp = { class = "Sound", id = "harp", file = "sounds/harp.m4a", sections = "sounds" },
    -- The open shop's stock tones (section "sound", as the objects ask for them): one a step, 9
    -- for a full stock, lower for each count missing.
    stock_sounds1 = { class = "Sound", id = "stock_sounds1", file = "sounds/stock_sounds1.ogg", sections = "sound" },
    stock_sounds2 = { class = "Sound", id = "stock_sounds2", file = "sounds/stock_sounds2.ogg", sections = "sound" },
    stock_sounds3 = { class = "Sound", id = "stock_sounds3", file = "sounds/stock_sounds3.ogg", sections = "sound" },
    stock_sounds4 = { class = "Sound", id = "stock_sounds4", file = "sounds/stock_sounds4.ogg", sections = "sound" },
    stock_sounds5 = { class = "Sound", id = "stock_sounds5", file = "sounds/stock_sounds5.ogg", sections = "sound" },
    stock_sounds6 = { class = "Sound", id = "stock_sounds6", file = "sounds/stock_sounds6.ogg", sections = "sound" },
    stock_sounds7 = { class = "Sound", id = "stock_sounds7", file = "sounds/stock_sounds7.ogg", sections = "sound" },
    stock_sounds8 = { class = "Sound", id = "stock_sounds8", file = "sounds/stock_sounds8.ogg", sections = "sound" },
    stock_sounds9 = { class = "Sound", id = "stock_sounds9", file = "sounds/stock_sounds9.ogg", sections = "sound" },
    -- The star voice-overs: one, two and three chirps.
    one_01 = { class = "Sound", id = "one_01", file = "sounds/one_01.ogg", sections = "sound" },
    two_01 = { class = "Sound", id = "two_01", file = "sounds/two_01.ogg", sections = "sound" },
    three_01 = { class = "Sound", id = "three_01", file = "sounds/three_01.ogg", sections = "sound" },
    -- The tunes of the start screen and of the day browser.
    MUSIC_themesong = { class = "Stream", id = "MUSIC_themesong", file = "sounds/theme.ogg", sections = "music" },
    MUSIC_menu = { class = "Stream", id = "MUSIC_menu", file = "sounds/menu.ogg", sections = "music" },
    -- The open shop's music, "shop": its own tune in the boutique (the room of episode 1), and
    -- the plain one for the rooms that have none.
    MUSIC_shop_boutique = { class = "Stream", id = "MUSIC_shop_boutique", file = "sounds/music-loop.ogg",
                            sections = "music", volume = 0.6 },
    MUSIC_shop = { class = "Stream", id = "MUSIC_shop", file = "sounds/theme.ogg", sections = "music" },

    -- Our own pixel font, written by the build into data/fonts/ (tools/fonts/): white letters
    -- over a dark outline. demo-noellipsis.lua beside it is the same font without U+2026.
    demoFont = { class = "Font", id = "demoFont", file = "fonts/demo.lua", sections = "fonts" },

    -- The street in front of the shop: the scrolling bands, the passing car's parts and the grey
    -- mask through which the window's design fills in (a mask of bytes, not bits).
    street_far = { class = "Image", id = "street_far", file = "images/street_far.png", sections = "street" },
    street_near = { class = "Image", id = "street_near", file = "images/street_near.png", sections = "street" },
    car_body = { class = "Image", id = "car_body", file = "images/car_body.png", sections = "street" },
    car_wheel = { class = "Image", id = "car_wheel", file = "images/car_wheel.png", sections = "street" },
    car_door_closed = { class = "Image", id = "car_door_closed", file = "images/car_door_closed.png", sections = "street" },
    car_door_open = { class = "Image", id = "car_door_open", file = "images/car_door_open.png", sections = "street" },
    design_mask = { class = "Mask", id = "design_mask", alphaMask = "images/design_mask.png", sections = "street" },

    -- The customers: the think icon (three frames, a dot more in each), the pay icon (a frame per
    -- mood band), the heart of the top mood and the thunder cloud of the bottom one (three frames);
    -- their looks and the pictures of a group's traits and clothing follow the list.
    think_icon = { class = "Image", id = "think_icon", file = "images/think_icon.png", sections = "gamescene", cols = 3,
                   frames = 3 },
    pay_icon = { class = "Image", id = "pay_icon", file = "images/pay_icon.png", sections = "gamescene", cols = 4,
                 frames = 4 },
    big_heart = { class = "Image", id = "big_heart", file = "images/big_heart.png", sections = "gamescene" },
    thunder = { class = "Image", id = "thunder", file = "images/thunder.png", sections = "gamescene", cols = 3,
                frames = 3 },
    -- The customers' sounds: annoyed, angry, asking to pay, and leaving.
    sound_customer_annoyed = { class = "Sound", id = "sound_customer_annoyed", file = "sounds/customer_annoyed.ogg",
                               sections = "sound" },
    sound_customer_angry = { class = "Sound", id = "sound_customer_angry", file = "sounds/customer_angry.ogg",
                             sections = "sound" },
    sound_customer_wants_to_pay = { class = "Sound", id = "sound_customer_wants_to_pay",
                                    file = "sounds/customer_wants_to_pay.ogg", sections = "sound" },
    customer_leaves = { class = "Sound", id = "customer_leaves", file = "sounds/customer_leaves.ogg", sections = "sound" },

    -- The demo's picture, built once the images above can load.
    demo = { class = "Lua", file = "script/demo.lua", exeOrder = 10 },
}

-- The hero's looks per facing: a standing frame and a walk strip of six steps each.
for _, facing in ipairs({ "up", "down", "left", "right" }) do
    for _, look in ipairs({ { "idle", 1 }, { "walk", 6 } }) do
        local id = "hero_" .. look[1] .. "_" .. facing
        resourceList[id] = { class = "Image", id = id, file = "images/" .. id .. ".png", sections = "hero",
                             cols = look[2], frames = look[2] }
    end
end

-- The regular male customer's looks (section "gamescene"): a standing frame and a walk strip of
-- four steps per facing, his waiting look tinted by each mood appearance, and the pictures of the
-- traits and clothing a customer group dresses him in, drawn over his waiting look.
for _, facing in ipairs({ "up", "down", "left", "right" }) do
    for _, look in ipairs({ { "idle", 1 }, { "walk", 4 } }) do
        resourceList["customer-regular_male_" .. look[1] .. "_" .. facing] = {
            class = "Image", id = "customer-regular_male_" .. look[1] .. "_" .. facing,
            file = "images/customer_" .. look[1] .. "_" .. facing .. ".png", sections = "gamescene", cols = look[2],
            frames = look[2] }
    end
end
for _, mood in ipairs({ "angry", "annoyed", "normal", "happy", "ecstatic" }) do
    local id = "customer-regular_male_order_down_" .. mood
    resourceList[id] = { class = "Image", id = id, file = "images/customer_order_" .. mood .. ".png",
                         sections = "gamescene", cols = 2, frames = 2 }
end
for _, layer in ipairs({ { "traits", "skin=light", "skin" }, { "traits", "hair=light", "hair" },
                         { "traits", "hair-shadow=light", "hair_shadow" }, { "traits", "eyebrow=light", "eyebrow" },
                         { "clothing", "shoes=brown", "shoes" }, { "clothing", "pants=corduroy", "pants" },
                         { "clothing", "belt=canvas", "belt" }, { "clothing", "tshirt=green", "tshirt" },
                         { "clothing", "wrist=blue", "wrist" } }) do
    local id = "customer-regular_male_order_" .. layer[1] .. "_" .. layer[2]
    resourceList[id] = { class = "Image", id = id, file = "images/customer_group_" .. layer[3] .. ".png",
                         sections = "gamescene", cols = 2, frames = 2 }
end

-- The street's passers-by (section "street"): two looks, each a standing frame and a walk strip of
-- four steps facing left and right.
for _, walker in ipairs({ { "passerby-a", "passerby_a" }, { "passerby-b", "passerby_b" } }) do
    for _, facing in ipairs({ "left", "right" }) do
        for _, look in ipairs({ { "idle", 1 }, { "walk", 4 } }) do
            local id = walker[1] .. "_female_" .. look[1] .. "_" .. facing
            resourceList[id] = { class = "Image", id = id, file = "images/" .. walker[2] .. "_" .. look[1] .. "_" .. facing
                                 .. ".png", sections = "street", cols = look[2], frames = look[2] }
        end
    end
end
