-- Day 1 in the open shop: "WIN" or "LOSE" ends the day.
levelDesc = playableLevel({ r = 0.85, g = 0.91, b = 0.95 })
