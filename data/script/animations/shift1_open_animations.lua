-- The animations day 1's open shop may play, by name: the shop's bell when a customer comes in.
animationsDesc = {
    { name = "doorBell", steps = { { delay = 200 }, { alpha = 0.5, duration = 300 }, { alpha = 1, duration = 300 } } },
}
