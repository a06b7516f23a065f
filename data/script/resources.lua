-- The demo game's resource list: what the resource manager may load by name. The particle files
-- are written into data/particles/ by the build (tools/particles/make-demo-particles.cpp).
resourceList = {
    sparkle = { class = "Pyro", id = "sparkle", file = "particles/sparkle.pyro", sections = "particles" },
    celebration = { class = "Pyro", id = "celebration", file = "particles/celebration.pyro", sections = "particles" },
    trail = { class = "Pyro", id = "trail", file = "particles/trail.pyro", sections = "particles" },
}
