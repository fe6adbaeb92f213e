#!/usr/bin/env python3
"""Lunavere inside a real DAW: Ardour 7, headless, through its Lua session host (ardour7-lua).

For one plug-in format (LV2 or VST3), with the bundle of the build tree under test:

  setup   a new 48 kHz session ("None (Dummy)" backend) with one stereo track and a region on
          it; the region's two source files are then overwritten with the test input
  insert  the plug-in goes on the track before the fader, two parameters get non-default
          values, the session is saved, then its range is exported twice in the same process
  reload  the session is loaded in a new process: the two values must have come back; it is
          saved again (the reloaded plug-in's state) and exported again

Checks:
  - no export holds NaN or infinity; every export is stereo, 48 kHz, as long as the range;
  - the parameters are restored: the reloaded plug-in's own state, as the reload stage saves it
    into the session, holds both values (both formats); for VST3, Ardour's controls read them
    too (JUCE's LV2 wrapper exposes parameters as patch properties, which Ardour 7 reads back as
    0 and does not store itself, so for LV2 the state is the only witness);
  - an export starts from silence, not from the previous export's tail. The input is silent for
    its first 0.5 s and loud up to the end of the range, so whatever echoes and reverb the
    plug-in holds when an export ends would sound at the start of the next one. Criterion:
    over the head [0, 0.5 s) of the second export and of the export after the reload, no
    sample may differ from the first export's head by more than -80 dBFS (1e-4); and, so
    that the check can fail at all, the first export's last 0.5 s must carry at least
    -30 dBFS RMS (a carried-over tail would then be some 50 dB above the limit).
    (Levels of whole exports are not compared: the reverb draws new delay lengths whenever it
    is prepared, and the loud part's RMS moves by 2 dB or more from one export to the next.)

Ardour 7.3's Lua host crashes now and then by itself: its exports corrupt the heap, with or
without any plug-in (glibc's malloc checks catch invalid frees in ExportGraphBuilder::reset at
the end of an export, and in the butler's AutomationList::clear_history), and the damage often
shows later, in malloc while the session is saved or an XML file is read. Here about one stage
in four with two exports dies so, plug-in or not. A stage that dies from a signal is examined
with gdb (its core file; where core files do not land in the stage's folder, the stages run
under gdb): if the crashing thread runs the plug-in's code the test fails; a crash elsewhere
is retried, up to six attempts in all (six such crashes in a row: under one in a thousand),
unless the stage had already written everything ("DAW done"). One case in between: glibc's
allocator aborting on a corrupt heap while the plug-in frees or allocates memory says only
where the damage was noticed. Ardour prepares the plug-in again on the process thread right
after each export's ExportGraphBuilder::reset, so its own damage can surface in the plug-in's
prepare; such a crash is retried once, and fails the test the second time.

Memory checks (by hand, see the options): --valgrind runs every stage under memcheck and fails
on any error whose stack passes through the plug-in's library (Ardour's own errors are listed);
--periods changes the engine's buffer size while it runs before each export, so the plug-in is
prepared again with other block sizes; --rate makes the session at another sample rate.

Exit status: 0 pass, 1 fail, 77 skipped (no ardour7-lua).
"""

import argparse
import array
import base64
import glob
import math
import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
RATE = 48000
LENGTH = 3 * RATE            # the session range, in samples
HEAD = RATE // 2             # the silent lead-in of the input, and the head that is compared
HEAD_TOLERANCE = 1e-4        # -80 dBFS
MIN_END_RMS_DB = -30.0
ATTEMPTS = 6
STAGE_TIMEOUT = 120

LUASESSION = "/usr/lib/ardour7/luasession"
VST3_SCANNER = "/usr/lib/ardour7/ardour-vst3-scanner"
HERE = os.path.dirname(os.path.abspath(__file__))

# Two parameters per format, set to values away from their defaults (output trim: 0 dB, delay
# wet level: 0.5): (what Ardour calls it, the value Ardour is given, the parameter's id in the
# plug-in's state, its plain value). LV2: patch property URI and plain value. VST3: parameter
# name and normalized value (the trim spans -12..+12 dB, so -3.5 dB is 8.5/24).
PARAMS = {
    "LV2": [("urn:lunavere:lunavere:trim", -3.5, "trim", -3.5),
            ("urn:lunavere:lunavere:d_wet_level", 0.8, "d_wet_level", 0.8)],
    "VST3": [("Main: Output Trim", 8.5 / 24.0, "trim", -3.5),
             ("Dly: Wet Level", 0.8, "d_wet_level", 0.8)],
}
PLUGIN_ID = {"LV2": "urn:lunavere:lunavere", "VST3": "Lunavere"}
EXPORT_FORMAT_ID = "6f0e3a52-4b1c-4e55-9a57-2d3c8a7b1e01"
EXPORT_PRESET_ID = "0b9d8f3e-71a2-4c1e-8f64-5a2e9c1d7b02"


class StageCrash(Exception):
    pass


def log(msg):
    print(f"[daw] {msg}", flush=True)


# --- WAV files (32-bit float; Ardour writes BWF with extra chunks) ------------------------------

def write_wav_float(path, samples):
    data = array.array("f", samples)
    if sys.byteorder != "little":
        data.byteswap()
    raw = data.tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, RATE, RATE * 4, 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"fact" + struct.pack("<II", 4, len(samples))
    body += b"data" + struct.pack("<I", len(raw)) + raw
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_wav(path):
    """Returns (rate, channels as lists of floats). Float32, PCM16/24/32."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] not in (b"RIFF", b"RF64") or blob[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        chunk = blob[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", chunk[:16])
        elif cid == b"data":
            data = chunk
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, nch, rate, _, _, bits = fmt
    if tag == 0xFFFE:
        tag = 3 if bits == 32 and b"\x03\x00\x00\x00\x00\x00\x10\x00" in blob[:200] else 1
    if tag == 3 and bits == 32:
        values = array.array("f")
        values.frombytes(data[: len(data) // 4 * 4])
        if sys.byteorder != "little":
            values.byteswap()
        values = values.tolist()
    elif tag == 1 and bits in (16, 24, 32):
        width, scale = bits // 8, float(1 << (bits - 1))
        values = [int.from_bytes(data[i:i + width], "little", signed=True) / scale
                  for i in range(0, len(data) - width + 1, width)]
    else:
        raise ValueError(f"{path}: unsupported WAV format {tag}/{bits}")
    return rate, [values[c::nch] for c in range(nch)]


# --- The test input ----------------------------------------------------------------------------

def make_input():
    """Stereo: silence for the first 0.5 s, then two tones with noise bursts up to the very end
    of the range, so the plug-in's echoes and reverb are full when an export stops."""
    left, right = [0.0] * LENGTH, [0.0] * LENGTH
    seed = 12345
    for n in range(HEAD, LENGTH):
        t = n / RATE
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = (seed / 0x3FFFFFFF - 1.0)
        burst = 0.25 * noise * math.exp(-30.0 * ((t - 0.5) % 0.25))
        left[n] = 0.25 * math.sin(2 * math.pi * 220.0 * t) + burst
        right[n] = 0.25 * math.sin(2 * math.pi * 330.0 * t) - burst
    return left, right


def rms_db(channels, start, end):
    total, count = 0.0, 0
    for ch in channels:
        for v in ch[start:end]:
            total += v * v
        count += max(0, min(end, len(ch)) - start)
    return 10.0 * math.log10(total / count) if count and total > 0.0 else -math.inf


# --- Running ardour7-lua stages ------------------------------------------------------------------

class Runner:
    def __init__(self, work, fmt, bundle, library, valgrind=None):
        self.work, self.fmt, self.bundle, self.library = work, fmt, bundle, library
        self.valgrind = valgrind
        home = os.path.join(work, "home")
        self.env = dict(os.environ)
        self.env.update({
            # A private home: no user settings read, none written, no installed plug-ins seen.
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "LV2_PATH": os.path.join(work, "lv2"),
            "VST3_PATH": os.path.join(home, ".vst3"),
            # What the ardour7-lua wrapper script sets, so luasession can be run directly.
            "LD_LIBRARY_PATH": "/usr/lib/ardour7" + (":" + os.environ["LD_LIBRARY_PATH"]
                                                     if os.environ.get("LD_LIBRARY_PATH") else ""),
            "ARDOUR_DATA_PATH": "/usr/share/ardour7",
            "ARDOUR_CONFIG_PATH": "/etc/ardour7",
            "ARDOUR_DLL_PATH": "/usr/lib/ardour7",
            "VAMP_PATH": "/usr/lib/ardour7/vamp",
        })
        self.env.pop("DISPLAY", None)
        pattern = open("/proc/sys/kernel/core_pattern").read().strip()
        # Core files land in the stage's folder only with a plain pattern; otherwise (a pipe to a
        # crash collector) stages run under gdb, which prints the backtrace itself.
        self.use_cores = (not pattern.startswith("|") and "/" not in pattern) or shutil.which("gdb") is None
        self.stage_seconds = {}
        self.suspect_crashes = 0

    def prepare_home(self):
        home = self.env["HOME"]
        export_dir = os.path.join(self.env["XDG_CONFIG_HOME"], "ardour7", "export")
        os.makedirs(export_dir, exist_ok=True)
        with open(os.path.join(export_dir, "daw-test-float.format"), "w") as f:
            f.write(float_wav_export_format(EXPORT_FORMAT_ID))
        with open(os.path.join(export_dir, "daw-test.preset"), "w") as f:
            f.write(EXPORT_PRESET.format(id=EXPORT_PRESET_ID, format_id=EXPORT_FORMAT_ID))
        if self.fmt == "LV2":
            os.makedirs(self.env["LV2_PATH"], exist_ok=True)
            os.symlink(self.bundle, os.path.join(self.env["LV2_PATH"], "Lunavere.lv2"))
        else:
            # The Lua host does not scan: it reads Ardour's VST3 cache, which the scanner writes
            # for a bundle in one of the standard folders (~/.vst3).
            vst3 = os.path.join(home, ".vst3")
            os.makedirs(vst3, exist_ok=True)
            link = os.path.join(vst3, "Lunavere.vst3")
            os.symlink(self.bundle, link)
            # Ardour trusts the cache only when the module is older than the cache file in whole
            # seconds (its vst3_valid_cache_file compares st_mtime with <): a bundle linked in the
            # second before the scan counts as changed and is not listed. Scan in a later second.
            wait = math.floor(os.stat(self.library).st_mtime) + 1.05 - time.time()
            if wait > 0:
                time.sleep(wait)
            scan = subprocess.run([VST3_SCANNER, link], env=self.env, capture_output=True,
                                  text=True, timeout=120)
            if scan.returncode != 0 or "Found Plugin" not in scan.stdout + scan.stderr:
                raise RuntimeError(f"VST3 scan failed:\n{scan.stdout}{scan.stderr}")

    def stage(self, name, extra):
        """Runs one stage; returns its "DAW" report lines as lists of fields."""
        for attempt in range(1, ATTEMPTS + 1):
            try:
                return self._run_stage(name, extra, attempt)
            except StageCrash as crash:
                log(f"stage {name}, attempt {attempt}: Ardour crashed outside the plug-in:\n{crash}")
                if attempt == ATTEMPTS:
                    raise RuntimeError(f"stage {name} crashed {ATTEMPTS} times (outside the plug-in)")
                restore = extra.get("_restore")
                if restore:
                    restore()

    def _run_stage(self, name, extra, attempt):
        stage_dir = os.path.join(self.work, "run", f"{name}-{attempt}")
        os.makedirs(stage_dir, exist_ok=True)
        env = dict(self.env)
        env.update({k: str(v) for k, v in extra.items() if not k.startswith("_")})
        env["DAW_STAGE"] = name
        script = os.path.join(HERE, "session.lua")
        cmd = [LUASESSION, script]
        if self.valgrind:
            cmd = self.valgrind + [f"--log-file={stage_dir}/valgrind-%p.log"] + cmd
        elif not self.use_cores:
            cmd = ["gdb", "-q", "-nx", "-batch", "-ex", "handle SIGPIPE SIG32 SIG33 SIG34 nostop noprint pass",
                   "-ex", "run", "-ex", "python exec(open(%r).read())" % os.path.join(HERE, "gdb_frames.py"),
                   "-ex", "kill", "--args"] + cmd

        def limits():
            resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

        started = time.monotonic()
        try:
            proc = subprocess.run(cmd, cwd=stage_dir, env=env, capture_output=True, text=True,
                                  errors="replace", timeout=STAGE_TIMEOUT * (20 if self.valgrind else 1),
                                  preexec_fn=limits)
        except subprocess.TimeoutExpired as e:
            raise RuntimeError(f"stage {name} timed out:\n{e.stdout}\n{e.stderr}")
        self.stage_seconds[name] = self.stage_seconds.get(name, 0.0) + time.monotonic() - started
        out = proc.stdout + proc.stderr
        with open(os.path.join(stage_dir, "output.txt"), "w") as f:
            f.write(out)

        crashed_frames = None
        if proc.returncode < 0:
            cores = sorted(os.path.join(stage_dir, c) for c in os.listdir(stage_dir) if c.startswith("core"))
            if cores:
                crashed_frames = self._frames_from_core(cores[0])
            else:
                crashed_frames = f"(no core file; signal {-proc.returncode})"
        elif not self.use_cores and not self.valgrind and "DAW-GDB-FRAME" in out:
            crashed_frames = "\n".join(l for l in out.splitlines() if l.startswith("DAW-GDB-FRAME"))
        if "DAW FAIL" in out:
            raise RuntimeError(f"stage {name} failed:\n{out[-6000:]}")
        if crashed_frames is not None:
            verdict = self.judge(crashed_frames)
            if verdict == "ours" or (verdict == "detected-in-ours" and self.suspect_crashes > 0):
                raise RuntimeError(f"stage {name} crashed inside the plug-in:\n{crashed_frames}\n"
                                   f"--- output ---\n{out[-4000:]}")
            if verdict == "detected-in-ours":
                self.suspect_crashes += 1
                log(f"stage {name}: the allocator found a corrupt heap while the plug-in freed or "
                    f"allocated memory; the damage may be Ardour's (its exports corrupt the heap, "
                    f"and the plug-in is prepared again right after each export); once is retried, "
                    f"twice fails")
            if "DAW\tdone" not in proc.stdout:
                raise StageCrash(crashed_frames)
            # Everything was written; Ardour fell over while leaving.
            log(f"stage {name}: Ardour crashed after finishing its work, outside the plug-in "
                f"(not retried):\n{crashed_frames}")
        elif proc.returncode != 0 or "DAW FAIL" in out:
            raise RuntimeError(f"stage {name} failed (exit {proc.returncode}):\n{out[-6000:]}")
        return [line.split("\t")[1:] for line in proc.stdout.splitlines() if line.startswith("DAW\t")]

    ALLOCATOR = ("malloc_printerr", "_int_free", "_int_malloc", "_int_realloc", "unlink_chunk",
                 "malloc_consolidate", "__libc_free", "__GI___libc_free", "__libc_malloc",
                 "__GI___libc_malloc", "__libc_realloc", "__GI___libc_realloc", "__libc_calloc",
                 "free_check", "malloc_check", "tcache_double_free_verify")

    def judge(self, frames):
        """"ours": the crashing thread runs the plug-in's own code (or a library it called) when
        it dies; "detected-in-ours": glibc's allocator aborted on a corrupt heap while the plug-in
        freed or allocated memory (whoever corrupted it); "theirs": anything else."""
        ours = os.path.basename(self.library)
        stack = [line.split(" ", 3)[3] if line.count(" ") >= 3 else line for line in frames.splitlines()]
        if not any(ours in f for f in stack):
            return "theirs"
        allocator = False
        for f in stack:
            if ours in f:
                return "detected-in-ours" if allocator else "ours"
            if any(f.startswith(a + " ") for a in self.ALLOCATOR):
                allocator = True
            elif not re.search(r"/(libc\.so|libstdc\+\+\.so|libc_malloc_debug\.so)", f):
                return "ours"  # the plug-in called into another library, which crashed
        return "ours"

    def _frames_from_core(self, core):
        if shutil.which("gdb") is None:
            os.remove(core)
            return "(gdb is not installed: the crash cannot be examined)"
        gdb = subprocess.run(["gdb", "-q", "-nx", "-batch", "-ex",
                              "python exec(open(%r).read())" % os.path.join(HERE, "gdb_frames.py"),
                              LUASESSION, core],
                             env=self.env, capture_output=True, text=True, errors="replace", timeout=300)
        frames = "\n".join(l for l in gdb.stdout.splitlines() if l.startswith("DAW-GDB-FRAME"))
        os.remove(core)
        return frames or f"(gdb found no frames)\n{gdb.stdout[-2000:]}{gdb.stderr[-2000:]}"


# Ardour's own 32-bit float WAV export format, as it ships it; the test's copy gets its own name and
# id and leaves out the broadcast chunk (plain float WAV files are what the checks read).
ARDOUR_FLOAT_WAV_FORMAT = "/usr/share/ardour7/export/BWAV 32float Export.format"


def float_wav_export_format(format_id):
    """The export format file the test's preset points at, derived from Ardour's shipped one."""
    import xml.etree.ElementTree as ET
    tree = ET.parse(ARDOUR_FLOAT_WAV_FORMAT)
    root = tree.getroot()
    root.set("name", "DAW test float WAV")
    root.set("id", format_id)
    for option in root.iter("Option"):
        if option.get("name") == "broadcast-info":
            option.set("value", "false")
    encoding = root.find("Encoding")
    if encoding is not None:
        encoding.set("name", "WAV")
    return ET.tostring(root, encoding="unicode", xml_declaration=True)


EXPORT_PRESET = """<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{id}" name="DAW test">
  <ExportFormat id="{format_id}"/>
  <ExportFilename>
    <Folder relative="false" path=""/>
    <Field name="label" enabled="true"/>
    <Field name="session" enabled="false"/>
    <Field name="revision" enabled="false"/>
    <Field name="time" enabled="false" value="T_None"/>
    <Field name="date" enabled="false" value="D_None"/>
  </ExportFilename>
</ExportPreset>
"""


# --- LV2 state as the reloaded plug-in saved it ----------------------------------------------------

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def saved_plugin_values(fmt, session_dir):
    """The parameter values in the plug-in state that the last save of the session holds, as
    {parameter id: plain value}, and where that state was found.

    Both wrappers save the processor's state, which starts with an 8-byte header ("VC2!" and the
    text's length) followed by the XML of its parameter tree, one <PARAM id=... value=...> per
    parameter with plain values.
    - VST3: Ardour keeps the plug-in's state in the session file, base-64, in the insert's
      <chunk> (a VST3 preset blob that contains the processor state).
    - LV2: Ardour writes the plug-in's LV2 state to plugins/<id>/stateN/state.ttl at every save.
      JUCE's wrapper stores the processor state there as one string, <plug-in URI>:StateString:
      the byte count, a dot, then the bytes in JUCE's own base-64 (6 bits per character, least
      significant bits first)."""
    if fmt == "VST3":
        where = os.path.join(session_dir, "daw.ardour")
        chunks = re.findall(r"<chunk>([A-Za-z0-9+/=\s]+)</chunk>", open(where).read())
        blobs = [base64.b64decode(c) for c in chunks]
    else:
        where, newest_time = None, -1.0
        for root, _, files in os.walk(os.path.join(session_dir, "plugins")):
            if "state.ttl" in files:
                p = os.path.join(root, "state.ttl")
                if os.path.getmtime(p) >= newest_time:
                    where, newest_time = p, os.path.getmtime(p)
        if where is None:
            raise RuntimeError("the session holds no LV2 plug-in state")
        blobs = []
        for size, text in re.findall(r':StateString>\s+"([0-9]+)\.([^"]*)"', open(where).read()):
            bits = 0
            for i, c in enumerate(text):
                bits |= JUCE_BASE64.index(c) << (6 * i)
            blobs.append((bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little"))
    states = [b[b.index(b"VC2!") + 8:] for b in blobs if b"VC2!" in b]
    if len(states) != 1:
        raise RuntimeError(f"{where}: want one plug-in state, found {len(states)}")
    xml = states[0].decode("utf-8", "replace")
    values = {k: float(v) for k, v in re.findall(r'<PARAM id="([^"]+)" value="([^"]*)"', xml)}
    return where, values


def valgrind_findings(work, library_name):
    """Reads every stage's memcheck log: prints each error's kind and top frames, and returns a
    failure for each error whose stack passes through the plug-in's library."""
    failures = []
    for log_path in sorted(glob.glob(os.path.join(work, "run", "*", "valgrind-*.log"))):
        stage = os.path.basename(os.path.dirname(log_path))
        blocks, current = [], []
        for line in open(log_path, errors="replace"):
            text = re.sub(r"^==\d+== ?", "", line.rstrip("\n"))
            if text.strip() == "":
                if current:
                    blocks.append(current)
                current = []
            else:
                current.append(text)
        if current:
            blocks.append(current)
        kinds = re.compile(r"^(Invalid |Conditional jump|Use of uninitialised|Mismatched |Syscall param|"
                           r"Source and destination overlap|Argument '|.*free\(\) / delete|Process terminating)")
        # A record may start with the thread's name ("Thread 11 butler:").
        blocks = [b[1:] if re.match(r"^Thread \d+", b[0]) and len(b) > 1 else b for b in blocks]
        errors = [b for b in blocks if kinds.match(b[0].lstrip())]
        summary = next((l for b in blocks for l in b if l.startswith("ERROR SUMMARY")), "no summary")
        log(f"memcheck, {stage} ({os.path.basename(log_path)}): {summary}")
        for b in errors:
            frames = []
            for l in b[1:]:
                if not l.strip().startswith(("at ", "by ")):
                    break
                frames.append(l.strip())
            log("    " + b[0].strip() + " | " + " | ".join(frames[:6]))
            if any(library_name in l for l in b):
                failures.append(f"memcheck, {stage}: an error in the plug-in's code: {b[0].strip()}\n  "
                                + "\n  ".join(l.strip() for l in b[1:25]))
    return failures


# --- The test ---------------------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("format", choices=["LV2", "VST3"])
    ap.add_argument("bundle", help="the built Lunavere.lv2 or Lunavere.vst3 bundle")
    ap.add_argument("--work", help="working folder (default: a temporary one, removed on success)")
    ap.add_argument("--keep", action="store_true", help="keep the working folder")
    ap.add_argument("--valgrind", action="store_true", help="run every stage under valgrind memcheck")
    ap.add_argument("--periods", default="",
                    help="engine buffer sizes for the three exports (first, second, reloaded), "
                         "e.g. 256,2048,64 ('-' leaves one alone): the plug-in is prepared again "
                         "while the engine runs (for the memory checks)")
    ap.add_argument("--rate", type=int, default=48000, help="session sample rate (default 48000)")
    args = ap.parse_args()
    global RATE, LENGTH, HEAD
    RATE, LENGTH, HEAD = args.rate, 3 * args.rate, args.rate // 2

    if shutil.which("ardour7-lua") is None or not os.path.exists(LUASESSION):
        print("ardour7-lua is not installed (Debian package 'ardour'): skipped")
        return SKIP

    fmt = args.format
    bundle = os.path.abspath(args.bundle)
    libraries = glob.glob(os.path.join(bundle, "*.so") if fmt == "LV2"
                          else os.path.join(bundle, "Contents", "*-linux", "*.so"))
    if len(libraries) != 1:
        print(f"want one plug-in library in {bundle}, found {libraries}")
        return 1
    library = os.path.realpath(libraries[0])

    if args.work:
        work = os.path.abspath(args.work)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    else:
        work = tempfile.mkdtemp(prefix=f"lunavere-daw-{fmt}-")
    started = time.monotonic()

    valgrind = None
    if args.valgrind:
        valgrind = ["valgrind", "--tool=memcheck", "--error-exitcode=0", "--num-callers=40",
                    "--track-origins=no"]
    runner = Runner(work, fmt, bundle, library, valgrind)
    runner.prepare_home()

    session_dir = os.path.join(work, "session")
    export_dir = os.path.join(work, "exports")
    for name in ("first", "second", "reloaded"):
        os.makedirs(os.path.join(export_dir, name))
    common = {"DAW_DIR": session_dir, "DAW_NAME": "daw", "DAW_LENGTH": LENGTH, "DAW_RATE": RATE, "DAW_FORMAT": fmt,
              "DAW_PLUGIN": PLUGIN_ID[fmt], "DAW_PRESET": EXPORT_PRESET_ID, "DAW_EXPORT_DIR": export_dir,
              "DAW_PARAMS": ";".join(f"{k}={v!r}" for k, v, _, _ in PARAMS[fmt])}
    failures = []

    # setup: the session, then the input written over the region's sources
    def clean_session():
        shutil.rmtree(session_dir, ignore_errors=True)

    reports = runner.stage("setup", dict(common, _restore=clean_session))
    sources = {int(r[1]): r[2] for r in reports if r[0] == "source"}
    if sorted(sources) != [0, 1]:
        raise RuntimeError(f"setup reported sources {sources}")
    left, right = make_input()
    write_wav_float(sources[0], left)
    write_wav_float(sources[1], right)
    shutil.copytree(session_dir, session_dir + ".setup")

    def back_to_setup():
        shutil.rmtree(session_dir, ignore_errors=True)
        shutil.copytree(session_dir + ".setup", session_dir)

    # insert: plug-in, parameters, two exports, save
    periods = args.periods.split(",") if args.periods else []
    reports = runner.stage("insert", dict(common, DAW_EXPORTS="first,second",
                                          DAW_PERIODS=",".join(periods[:2]), _restore=back_to_setup))
    set_values = {r[1]: float(r[2]) for r in reports if r[0] == "param"}
    log(f"values after setting: {set_values}")
    for key, value, _, _ in PARAMS[fmt]:
        if fmt == "VST3" and not abs(set_values.get(key, math.nan) - value) <= 1e-6:
            failures.append(f"{key}: set {value}, the control reads {set_values.get(key)}")
    shutil.copytree(session_dir, session_dir + ".inserted")

    def back_to_inserted():
        shutil.rmtree(session_dir, ignore_errors=True)
        shutil.copytree(session_dir + ".inserted", session_dir)

    # reload: a new process, values back, export again, save again
    reports = runner.stage("reload", dict(common, DAW_EXPORTS="reloaded",
                                          DAW_PERIODS=",".join(periods[2:3]), _restore=back_to_inserted))
    reloaded_values = {r[1]: float(r[2]) for r in reports if r[0] == "param"}
    log(f"values after reload: {reloaded_values}")
    if fmt == "VST3":
        for key, value, _, _ in PARAMS[fmt]:
            got = reloaded_values.get(key)
            if got is None or not abs(got - value) <= 1e-6:
                failures.append(f"{key}: {value} before the reload, Ardour's control reads {got} after")
    where, saved = saved_plugin_values(fmt, session_dir)
    log(f"state saved by the reloaded plug-in ({os.path.relpath(where, work)}): "
        + ", ".join(f"{sid}={saved.get(sid)}" for _, _, sid, _ in PARAMS[fmt]))
    for _, _, state_id, plain in PARAMS[fmt]:
        got = saved.get(state_id)
        if got is None or not abs(got - plain) <= 1e-5:
            failures.append(f"{state_id}: set to {plain}, the reloaded plug-in saved {got}")

    # the exports
    audio = {}
    for name in ("first", "second", "reloaded"):
        files = [f for f in os.listdir(os.path.join(export_dir, name)) if f.endswith(".wav")]
        if len(files) != 1:
            failures.append(f"export {name}: {len(files)} files ({files}), want 1")
            continue
        path = os.path.join(export_dir, name, files[0])
        rate, channels = read_wav(path)
        if rate != RATE or len(channels) != 2 or abs(len(channels[0]) - LENGTH) > 1:
            failures.append(f"export {name}: {rate} Hz, {len(channels)} channels, "
                            f"{len(channels[0]) if channels else 0} samples (want {RATE}, 2, {LENGTH})")
        bad = sum(1 for ch in channels for v in ch if not math.isfinite(v))
        if bad:
            failures.append(f"export {name}: {bad} samples are NaN or infinite")
        audio[name] = channels

    if "first" in audio:
        first = audio["first"]
        end_db = rms_db(first, LENGTH - HEAD, LENGTH)
        log(f"first export: head RMS {rms_db(first, 0, HEAD):.1f} dBFS, last 0.5 s RMS {end_db:.1f} dBFS")
        if end_db < MIN_END_RMS_DB:
            failures.append(f"first export: the last 0.5 s are at {end_db:.1f} dBFS RMS, under "
                            f"{MIN_END_RMS_DB} dBFS: the head check could not see a carried tail")
        for name in ("second", "reloaded"):
            if name not in audio:
                continue
            other = audio[name]
            worst, where = 0.0, 0
            for c in range(2):
                for n in range(min(HEAD, len(first[c]), len(other[c]))):
                    d = abs(other[c][n] - first[c][n])
                    if not d <= worst:
                        worst, where = d, n
            worst_db = 20 * math.log10(worst) if worst > 0 else -math.inf
            log(f"{name} export: head RMS {rms_db(other, 0, HEAD):.1f} dBFS, largest difference "
                f"from the first export's head {worst_db:.1f} dBFS (at {where / RATE:.4f} s)")
            if not worst <= HEAD_TOLERANCE:
                failures.append(f"{name} export does not start like the first one: its head differs "
                                f"by up to {worst_db:.1f} dBFS at {where / RATE:.4f} s (limit -80 dBFS): "
                                f"the previous export's tail is carried over")

    if args.valgrind:
        failures += valgrind_findings(work, os.path.basename(library))

    for name, seconds in runner.stage_seconds.items():
        log(f"stage {name}: {seconds:.1f} s")
    log(f"total: {time.monotonic() - started:.1f} s")
    if failures:
        for f in failures:
            print(f"FAIL: {f}")
        print(f"(working folder kept: {work})")
        return 1
    print(f"DawSession.{fmt}: pass")
    if not args.work and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RuntimeError as e:
        print(f"FAIL: {e}")
        sys.exit(1)
