-- Day 2 in the open shop: "WIN" or "LOSE" ends the day.
levelDesc = playableLevel({ r = 0.93, g = 0.88, b = 0.95 })
