-- N sprites at random places with random velocities in [-2, 2], bounced inside 992 x 736,
-- moved by Lua on every frame through the engine's per-frame hook for scripts (a node's
-- "onTick"). The clock starts at the first frame; after F frames it writes
-- "boutique sprites=N frames=F seconds=S fps=X" to $ACCEPT_OUT and quits.
local N = tonumber(os.getenv("SPRITES") or "10000")
local F = tonumber(os.getenv("FRAMES") or "600")
local out = assert(io.open(os.getenv("ACCEPT_OUT") or "/dev/stdout", "w"))
local function now()
  local p = io.popen and io.popen("date +%s.%N")
  if p then
    local v = tonumber(p:read("*l") or "")
    p:close()
    if v then return v end
  end
  local f = io.open("/proc/uptime")
  local v = f and tonumber((f:read("*l") or ""):match("^(%S+)"))
  if f then f:close() end
  return v or os.time()
end
local function fail(why)
  out:write("FAIL " .. why .. "\n"); out:close()
  QV.exitApp()
end

math.randomseed(42)
local sprites, xs, ys, vx, vy = {}, {}, {}, {}, {}
for i = 1, N do
  xs[i] = math.random() * 992; ys[i] = math.random() * 736
  vx[i] = math.random() * 4 - 2; vy[i] = math.random() * 4 - 2
  local ok, s = pcall(function() return gameTree:newChild({ class = "Sprite", image = "tile", x = xs[i], y = ys[i] }) end)
  if not ok or s == nil then return fail("no sprite made: " .. tostring(s)) end
  sprites[i] = s
end
local setX, setY = sprites[1].setX, sprites[1].setY
if type(setX) ~= "function" or type(setY) ~= "function" then return fail("sprites have no setX/setY") end
if sprites[1].width ~= 32 or sprites[1].height ~= 32 then
  return fail("a sprite is " .. tostring(sprites[1].width) .. "x" .. tostring(sprites[1].height) .. ", not the 32x32 image")
end

local frame, t0 = 0, nil
local ok = pcall(function()
  gameTree:newChild({ class = "GameNode", name = "mover", onTick = function(self, dt)
    if t0 == nil then t0 = now() end
    for i = 1, N do
      local x, y = xs[i] + vx[i], ys[i] + vy[i]
      if x < 0 or x > 992 then vx[i] = -vx[i] end
      if y < 0 or y > 736 then vy[i] = -vy[i] end
      xs[i], ys[i] = x, y
      local s = sprites[i]
      setX(s, x); setY(s, y)
    end
    frame = frame + 1
    if frame == F + 1 then
      local secs = now() - t0
      out:write(string.format("boutique sprites=%d frames=%d seconds=%.3f fps=%.1f\n", N, F, secs, F / secs))
      out:close()
      QV.exitApp()
    end
  end })
end)
if not ok then fail("no mover node") end
