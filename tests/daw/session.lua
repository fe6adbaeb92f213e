-- One stage of the DAW session test, run by ardour7-lua (Ardour's headless Lua session host).
-- daw_session_test.py runs the stages one after another, each in a new process, and checks what
-- they print (lines starting with "DAW ") and the files they write.
--
-- Settings come from the environment:
--   DAW_STAGE      setup | insert | reload
--   DAW_DIR        session folder; DAW_NAME session name
--   DAW_LENGTH     session length in samples (the session range is [0, DAW_LENGTH))
--   DAW_RATE       session sample rate (default 48000)
--   DAW_FORMAT     LV2 | VST3 | none (no plug-in: to see how often Ardour fails by itself);
--                  DAW_PLUGIN the plug-in's LV2 URI or VST3 name
--   DAW_PARAMS     what to set in "insert": "name=value;name=value" (LV2 property URIs with plain
--                  values, VST3 parameter names with normalized values)
--   DAW_EXPORTS    export names, comma separated, rendered one after another in this stage
--   DAW_EXPORT_DIR where exports go, each in a folder named after it, which must exist
--   DAW_PRESET     the export preset's id
--   DAW_PERIODS    optional, "insert" and "reload" only, one item per export, comma separated:
--                  "-" (leave the engine alone) or an engine buffer size in samples, set before
--                  that export, so the plug-in is prepared again (the memory checks). (The
--                  engine's sample rate cannot be changed so: Ardour keeps the session's.)
--
-- Ardour 7.3 corrupts its heap when the Lua garbage collector destroys session objects (routes,
-- processors, exporters) after the session is gone, so this script keeps every such reference
-- until the end and leaves with os.exit(0, false), without closing the session or running
-- finalizers, after stopping the engine.
--
-- Its exports corrupt the heap too, now and then, with or without any plug-in (about one
-- export in four here; the damage shows later, mostly as a crash in malloc while the session is
-- saved or an XML file is read). So each stage saves the session before it exports, and prints
-- "DAW done" once everything is written: a crash after that, outside the plug-in, loses nothing.

local function env(name, default)
  local v = os.getenv(name)
  if v == nil or v == "" then
    if default ~= nil then return default end
    error("missing environment variable " .. name)
  end
  return v
end

local function split(s, sep)
  local out = {}
  for part in string.gmatch(s, "([^" .. sep .. "]+)") do out[#out + 1] = part end
  return out
end

local function report(...)
  local parts = { "DAW" }
  for _, v in ipairs({ ... }) do parts[#parts + 1] = tostring(v) end
  print(table.concat(parts, "\t"))
end

local stage = env("DAW_STAGE")
local dir = env("DAW_DIR")
local name = env("DAW_NAME")
local length = tonumber(env("DAW_LENGTH"))
local rate = tonumber(env("DAW_RATE", "48000"))
local format = env("DAW_FORMAT", "none")
local keep = {} -- every session object the script touched, alive until os.exit

local function fail(msg)
  io.stderr:write("DAW FAIL " .. msg .. "\n")
  io.stderr:flush()
  AudioEngine:stop(false)
  os.exit(1, false)
end

local function finish()
  report("done")
  io.stdout:flush()
  -- exit() runs the libraries' static destructors (Ardour's LV2 world among them): the engine's
  -- process thread must not be running plug-ins any more by then.
  AudioEngine:stop(false)
  os.exit(0, false)
end

if AudioEngine:set_backend("None (Dummy)", "", "") == nil then fail("no dummy backend") end

-- The plug-in insert on the track, and how to read and write its parameters ------------------

local function plugin_type()
  if format == "LV2" then return ARDOUR.PluginType.LV2 end
  if format == "VST3" then return ARDOUR.PluginType.VST3 end
  fail("unknown format " .. format)
end

-- The control of parameter `key`: for VST3 a plug-in control named `key`; for LV2 the control
-- Ardour makes for the patch property with URI `key`.
local function find_control(proc, key)
  local auto = proc:to_automatable()
  keep[#keep + 1] = auto
  if format == "VST3" then
    local plugin = proc:to_insert():plugin(0)
    keep[#keep + 1] = plugin
    for i = 0, plugin:parameter_count() - 1 do
      local port = plugin:nth_parameter(i)
      if plugin:parameter_is_control(port) and plugin:parameter_is_input(port)
          and plugin:parameter_label(port) == key then
        local c = auto:automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, port), false)
        keep[#keep + 1] = c
        return c
      end
    end
  else
    for param in auto:all_automatable_params():iter() do
      local c = auto:automation_control(param, false)
      if c and not c:isnil() and c:name() == "property-" .. key then
        keep[#keep + 1] = c
        return c
      end
    end
  end
  fail("no control for parameter " .. key)
end

local function parse_params()
  local out = {}
  for _, item in ipairs(split(env("DAW_PARAMS", ""), ";")) do
    local k, v = string.match(item, "^(.-)=([^=]+)$")
    if not k then fail("bad DAW_PARAMS item " .. item) end
    out[#out + 1] = { key = k, value = tonumber(v) }
  end
  return out
end

local function report_params(proc)
  for _, p in ipairs(parse_params()) do
    report("param", p.key, string.format("%.9g", find_control(proc, p.key):get_value()))
  end
end

local function export_all(session)
  local names = split(env("DAW_EXPORTS", ""), ",")
  local periods = split(env("DAW_PERIODS", ""), ",")
  for i, export_name in ipairs(names) do
    if periods[i] and periods[i] ~= "-" then
      -- Another engine buffer size, changed while the engine runs (the dummy backend allows it):
      -- Ardour deactivates the plug-in, sets it up for the new size and activates it again
      -- (prepares it), from this thread.
      local size = tonumber(periods[i])
      if not size or AudioEngine:set_buffer_size(size) ~= 0 then fail("cannot set buffer size " .. periods[i]) end
      ARDOUR.LuaAPI.usleep(300000)
      report("period", export_name, session:get_block_size())
    end
    -- A fresh exporter for every export, set up after the previous export has run (one that has
    -- exported writes nothing again, and one set up before another export runs writes nothing
    -- either); each is kept until the process ends (see the top of this file).
    local exporter = session:simple_export()
    keep[#keep + 1] = exporter
    -- One folder per export (the file is named after the session's range, not after the export).
    exporter:set_folder(env("DAW_EXPORT_DIR") .. "/" .. export_name)
    exporter:set_name(export_name)
    if not exporter:set_preset(env("DAW_PRESET")) then fail("export preset not found") end
    exporter:set_range(0, length)
    if not exporter:run_export() then fail("export " .. export_name .. " failed") end
    report("exported", export_name)
  end
end

local function save(session)
  if session:save_state("", false, false, false, false, false) ~= 0 then fail("cannot save") end
  report("saved")
end

-- Stages -------------------------------------------------------------------------------------

if stage == "setup" then
  -- A session with one stereo track whose region covers the session range. Ardour 7's Lua has
  -- no headless import, so the region comes from bouncing the (empty) track; the caller then
  -- overwrites its two source files with the input signal.
  local session = create_session(dir, name, rate)
  if not session then fail("cannot create the session") end
  keep[#keep + 1] = session
  if session:nominal_sample_rate() ~= rate then fail("session rate " .. session:nominal_sample_rate()) end
  local tracks = session:new_audio_track(2, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
  keep[#keep + 1] = tracks
  if tracks:size() ~= 1 then fail("cannot create the track") end
  local track = tracks:front()
  keep[#keep + 1] = track
  local region = track:bounce_range(0, length, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "input")
  if not region or region:isnil() then fail("bounce made no region") end
  keep[#keep + 1] = region
  -- The Lua host does not auto-connect: the track's outputs go to the master bus by hand.
  local master = session:master_out()
  keep[#keep + 1] = master
  for c = 0, 1 do
    local out_port = track:output():audio(c)
    local master_in = master:input():audio(c)
    keep[#keep + 1] = out_port
    keep[#keep + 1] = master_in
    if out_port:connect(master_in:name()) ~= 0 then fail("cannot connect the track to the master bus") end
  end
  local playlist = track:playlist()
  keep[#keep + 1] = playlist
  playlist:add_region(region, Temporal.timepos_t(0), 1, false)
  for c = 0, 1 do
    local src = region:source(c)
    keep[#keep + 1] = src
    report("source", c, src:to_filesource():path())
  end
  save(session)
  finish()
end

local session = load_session(dir, name)
if not session then fail("cannot load the session") end
keep[#keep + 1] = session
if session:nominal_sample_rate() ~= rate then fail("session rate " .. session:nominal_sample_rate()) end
local route = nil
local track_count = 0
for t in session:get_tracks():iter() do
  keep[#keep + 1] = t
  route = t:to_route()
  track_count = track_count + 1
end
if track_count ~= 1 then fail("the session has " .. track_count .. " tracks, not 1") end
keep[#keep + 1] = route

if stage == "insert" and format == "none" then
  -- No plug-in at all: how often Ardour itself fails, for comparison.
  save(session)
  export_all(session)
  finish()
elseif stage == "insert" then
  local proc = ARDOUR.LuaAPI.new_plugin(session, env("DAW_PLUGIN"), plugin_type(), "")
  if proc:isnil() then fail("plug-in not found: " .. env("DAW_PLUGIN")) end
  keep[#keep + 1] = proc
  -- Index 0: before everything else on the track, the fader included.
  if route:add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("cannot insert the plug-in") end
  for _, p in ipairs(parse_params()) do
    find_control(proc, p.key):set_value(p.value, PBD.GroupControlDisposition.NoGroup)
  end
  -- LV2 properties reach the plug-in as messages on its next run: let the engine run a little.
  ARDOUR.LuaAPI.usleep(200000)
  report("processor_index", route:nth_plugin(0):display_name())
  report_params(proc)
  save(session)
  export_all(session)
  finish()
elseif stage == "reload" then
  local proc = route:nth_plugin(0)
  if proc:isnil() then fail("the reloaded track has no plug-in") end
  keep[#keep + 1] = proc
  report_params(proc)
  save(session)
  export_all(session)
  finish()
else
  fail("unknown stage " .. stage)
end
