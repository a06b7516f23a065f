-- Day 3 in the open shop: "WIN" or "LOSE" ends the day.
levelDesc = playableLevel({ r = 0.95, g = 0.92, b = 0.84 })
