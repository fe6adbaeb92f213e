# Run inside gdb (python exec(open(...).read())) on a crashed ardour7-lua, live or from a core
# file: prints the crashing thread's frames as "DAW-GDB-FRAME #n pc function library", so the
# test can tell whether the plug-in's library is on the crashing stack. Prints nothing when the
# process has no threads (it exited normally).
import gdb

try:
    thread = gdb.selected_thread()
except gdb.error:
    thread = None
if thread is not None and thread.is_valid():
    frame = gdb.newest_frame()
    n = 0
    while frame is not None and n < 64:
        pc = frame.pc()
        lib = gdb.solib_name(pc) or "(main program)"
        print("DAW-GDB-FRAME #%d 0x%x %s %s" % (n, pc, frame.name() or "??", lib))
        frame = frame.older()
        n += 1
