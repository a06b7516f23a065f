-- Reached only when every entry before it succeeded: a renderer that did not come up ends the
-- start-up before this script. $STARTUP_OUT, when set, is told so; then the program quits.
local out = os.getenv("STARTUP_OUT")
if out and out ~= "" then
  local f = assert(io.open(out, "w"))
  f:write("renderer up\n")
  f:close()
end
QV.exitApp()
