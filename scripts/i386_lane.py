#!/usr/bin/env python3
"""How this machine runs 32-bit (i386) programs: the lane of the test and demo runs.

    i386_lane.py decide       prints one line: LANE HOW WORDS...
    i386_lane.py run CMD...   runs CMD where no binfmt_misc entry takes an i386 program
    i386_lane.py takers FILE  prints the enabled binfmt_misc entries (that this process sees)
                              that would take FILE, one a line

The lanes (UNINSTALL_I386=qemu asks for the emulator's on any machine):
  kernel own-binfmt  the kernel runs i386 programs itself, and gives a user namespace a
                     binfmt_misc of its own (Linux 6.7 and later): the runs start in a user and
                     mount namespace whose binfmt_misc is fresh and empty ("run"), so that no
                     emulator entry of the machine takes their programs, and the machine's own
                     entries stay as they are for everyone else.
  kernel direct      the kernel runs them itself and no binfmt_misc entry takes them: the runs
                     need nothing.
  qemu asked         UNINSTALL_I386=qemu.
  qemu kernel-cannot the kernel cannot run them (no IA-32 emulation, or it is turned off).
  qemu unknown       an entry of the machine takes them and the kernel gives no binfmt_misc of
                     its own to ask it past that entry: the entry is left alone, and the runs go
                     through qemu-user, as the entry does.
Each is found by running a static i386 program that exits with 42, never from a list of
kernels or distributions.

"run" maps every user and group id to itself in the new user namespace, so that files keep
their owners and root keeps its rights over them there; a mapper process that stays in the
machine's namespace writes the map, since only there may it map more than its own id. It exits
with 125, saying why, when the namespace or its binfmt_misc cannot be made.
"""
import ctypes
import os
import subprocess
import sys
import tempfile

BINFMT = "/proc/sys/fs/binfmt_misc"
CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000
MS_REC = 0x4000
MS_PRIVATE = 1 << 18
NO_OWN_BINFMT = 125
PROBE_EXIT = 42
PROBE_SOURCE = ".globl _start\n_start:\n  movl $1, %eax\n  movl $42, %ebx\n  int $0x80\n"
HERE = os.path.abspath(__file__)


def fail(text, code=NO_OWN_BINFMT):
    sys.stderr.write("i386_lane: %s\n" % text)
    sys.exit(code)


def run_with_own_binfmt(command):
    """Becomes COMMAND in a new user and mount namespace with an empty binfmt_misc of its own."""
    libc = ctypes.CDLL(None, use_errno=True)
    me = os.getpid()
    to_mapper_r, to_mapper_w = os.pipe()
    from_mapper_r, from_mapper_w = os.pipe()
    mapper = os.fork()
    if mapper == 0:
        os.close(to_mapper_w)
        os.close(from_mapper_r)
        answer = b"no namespace"
        if os.read(to_mapper_r, 1) == b"u":
            try:
                for name in ("uid_map", "gid_map"):
                    with open("/proc/%d/%s" % (me, name), "w") as ids:
                        ids.write("0 0 4294967295\n")
                answer = b"mapped"
            except OSError as error:
                answer = ("cannot map the ids: %s" % error).encode()
        os.write(from_mapper_w, answer)
        os._exit(0)
    os.close(to_mapper_r)
    os.close(from_mapper_w)
    made = libc.unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0
    error = ctypes.get_errno()
    os.write(to_mapper_w, b"u" if made else b"x")
    answer = os.read(from_mapper_r, 4096)
    os.waitpid(mapper, 0)
    if not made:
        fail("cannot make a user and mount namespace: %s" % os.strerror(error))
    if answer != b"mapped":
        fail(answer.decode(errors="replace"))
    # Nothing mounted here reaches the machine's namespace.
    if libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        fail("cannot make the mounts private: %s" % os.strerror(ctypes.get_errno()))
    if libc.mount(b"binfmt_misc", BINFMT.encode(), b"binfmt_misc", 0, None) != 0:
        fail("this kernel gives a user namespace no binfmt_misc of its own (mount: %s)"
             % os.strerror(ctypes.get_errno()))
    try:
        os.execvp(command[0], command)
    except OSError as error:
        fail("cannot start %s: %s" % (command[0], error), 127)


def entry_takes(text, head, name):
    """Whether the binfmt_misc entry whose file reads TEXT takes a program that begins with HEAD
    and is named NAME."""
    fields = {}
    for line in text.splitlines():
        key, _, value = line.partition(" ")
        fields.setdefault(key, value.strip())
    if "enabled" not in fields:
        return False
    if "extension" in fields:
        return name.endswith("." + fields["extension"].lstrip("."))
    if "magic" not in fields:
        return False
    magic = bytes.fromhex(fields["magic"])
    mask = bytes.fromhex(fields["mask"]) if "mask" in fields else b"\xff" * len(magic)
    offset = int(fields.get("offset", "0"))
    part = head[offset:offset + len(magic)]
    return len(part) == len(magic) and all(
        (p & m) == (g & m) for p, g, m in zip(part, magic, mask))


def takers(program):
    """The enabled entries of the binfmt_misc this process sees that take PROGRAM."""
    if not os.path.isfile(os.path.join(BINFMT, "status")):
        return []
    with open(os.path.join(BINFMT, "status")) as status:
        if status.read().strip() != "enabled":
            return []
    with open(program, "rb") as file:
        head = file.read(256)
    found = []
    for entry in sorted(os.listdir(BINFMT)):
        if entry in ("register", "status"):
            continue
        try:
            with open(os.path.join(BINFMT, entry)) as file:
                text = file.read()
        except OSError:
            continue
        if entry_takes(text, head, os.path.basename(program)):
            found.append(entry)
    return found


def make_probe(folder):
    """A static i386 program that exits with 42, built with binutils."""
    source, obj, program = (os.path.join(folder, n) for n in ("exit42.s", "exit42.o", "exit42"))
    with open(source, "w") as file:
        file.write(PROBE_SOURCE)
    for step in (["as", "--32", source, "-o", obj],
                 ["ld", "-m", "elf_i386", "-static", "-o", program, obj]):
        result = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            fail("cannot build the i386 probe (%s, exit %d): %s"
                 % (" ".join(step), result.returncode, result.stdout.strip()), 2)
    return program


def run_probe(command):
    """(exit status, what it said on stderr); a program the kernel cannot start at all (no IA-32
    emulation: "Exec format error") is 126, as a shell says it."""
    try:
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    except OSError as error:
        return 126, str(error)
    return result.returncode, result.stderr.strip()


def decide():
    """(lane, how, why) for this machine and UNINSTALL_I386."""
    asked = os.environ.get("UNINSTALL_I386", "")
    if asked not in ("", "auto", "qemu"):
        fail("UNINSTALL_I386=%s: say qemu, or leave it unset" % asked, 2)
    if asked == "qemu":
        return "qemu", "asked", "32-bit programs run through qemu-user, as UNINSTALL_I386=qemu asks"
    with tempfile.TemporaryDirectory() as folder:
        probe = make_probe(folder)
        status, words = run_probe([sys.executable, HERE, "run", probe])
        if status == PROBE_EXIT:
            return ("kernel", "own-binfmt",
                    "32-bit programs run on the kernel itself, in a user and mount namespace "
                    "whose binfmt_misc is empty (no emulator entry takes them)")
        if status != NO_OWN_BINFMT:
            return ("qemu", "kernel-cannot",
                    "32-bit programs run through qemu-user: the kernel does not run an i386 "
                    "program itself (the probe, where no binfmt_misc entry could take it, exited with %d%s)"
                    % (status, ": " + words if words else ""))
        entries = takers(probe)
        if entries:
            return ("qemu", "unknown",
                    "32-bit programs run through qemu-user, as this machine's binfmt_misc "
                    "entry %s does: the kernel gives no binfmt_misc of its own to ask it past that entry (%s)"
                    % (", ".join(entries), words.replace("i386_lane: ", "")))
        status, words = run_probe([probe])
        if status == PROBE_EXIT:
            return ("kernel", "direct",
                    "32-bit programs run on the kernel itself (no binfmt_misc entry takes them)")
        return ("qemu", "kernel-cannot",
                "32-bit programs run through qemu-user: the kernel does not run an i386 "
                "program itself (the probe, which no binfmt_misc entry takes, exited with %d%s)"
                % (status, ": " + words if words else ""))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "run":
        run_with_own_binfmt(sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "takers":
        for entry in takers(sys.argv[2]):
            print(entry)
    elif len(sys.argv) == 2 and sys.argv[1] == "decide":
        print(" ".join(decide()))
    else:
        fail("usage: i386_lane.py decide | run COMMAND... | takers FILE", 2)


if __name__ == "__main__":
    main()
