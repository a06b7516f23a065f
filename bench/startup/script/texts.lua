texts.GAME_TITLE = "startup"
