-- The peer's side of run.py: the client's particle scene (scene.js) in its
-- own particle system. N particles of SIZE pixels (the image is SIZE x SIZE)
-- in the middle of the view, all emitted at the start and living for the
-- whole run, every direction, speed 40 to 60 px/s, gravity 10 px/s^2
-- downward (y grows downward here), white, alpha blending. Prints ms/frame
-- over 200 frames after 20 warm-up frames. Each frame steps 1/60 s, as the
-- client's headless frame clock does.
local N = tonumber(os.getenv("N") or "10000")
local frames, t0 = 0, nil
local ps
function love.load()
  local img = love.graphics.newImage("particle.png")
  ps = love.graphics.newParticleSystem(img, N)
  ps:setParticleLifetime(1e6, 1e6)
  ps:setEmissionRate(0)
  ps:setDirection(0)
  ps:setSpread(2 * math.pi)
  ps:setSpeed(40, 60)
  ps:setLinearAcceleration(0, 10, 0, 10)
  ps:setSizes(1)
  ps:setSizeVariation(0)
  ps:setColors(1, 1, 1, 1)
  ps:emit(N)
  love.graphics.setBlendMode("alpha")
end
function love.update()
  ps:update(1 / 60)
end
function love.draw()
  love.graphics.draw(ps, 400, 300)
  frames = frames + 1
  if frames == 20 then t0 = love.timer.getTime() end
  if frames == 220 then
    print(string.format("N=%d live=%d ms/frame=%.3f", N, ps:getCount(), (love.timer.getTime() - t0) * 1000 / 200))
    love.event.quit()
  end
end
