-- Day 4 in the open shop: "WIN" or "LOSE" ends the day.
levelDesc = playableLevel({ r = 0.86, g = 0.94, b = 0.87 })
