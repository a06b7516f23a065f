-- Day 2's morning: a story level that moves on to the open shop by itself.
levelDesc = storyLevel(2000)
