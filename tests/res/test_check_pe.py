#!/usr/bin/env python3
"""The PE check must catch a build without the hardening flags: copies of the built uninstaller,
each with one flag cleared (in its own header or in the native helper it carries), without base
relocations, with a helper that imports a DLL Windows does not have, with a link time stamp in
either image, with either image importing a system DLL that is no KnownDLL, or with either image
importing a function that Windows forwards out of the KnownDLLs, must each fail the
check with a message that names the fault, and the unchanged copy must pass. Checked as a signed
release, the unsigned build must fail for both images, and a copy whose exe alone carries a
certificate table (a release that embedded the helper before signing it) for the helper alone.

    test_check_pe.py EXE    exit 0 when every case holds, 1 when one fails, 77 when EXE is not given
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_pe  # noqa: E402

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_pe.py")


def cleared_flag(at, flag):
    def mutate(data):
        (flags,) = struct.unpack_from("<H", data, at)
        struct.pack_into("<H", data, at, flags & ~flag)
    return mutate


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else ""
    if not exe:
        print("SKIP: no 32-bit executable given (configure with -DUNINSTALL_I686_EXE=...)")
        return check_pe.SKIP
    with open(exe, "rb") as f:
        original = f.read()
    pe = check_pe.Pe(original)
    blobs = [blob for kind, name, _, blob in pe.resources()
             if kind == check_pe.RT_RCDATA and name == check_pe.IDR_NATIVE_HELPER]
    if len(blobs) != 1:
        print("FAIL: no native helper resource to mutate")
        return 1
    helper_at = original.find(blobs[0])
    helper = check_pe.Pe(blobs[0])
    own_flags = pe.dll_characteristics_at
    helper_flags = helper_at + helper.dll_characteristics_at

    def zero_relocations(data):
        optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
        struct.pack_into("<II", data, optional + 96 + 8 * 5, 0, 0)

    def foreign_helper_import(data):
        name = helper.imports()[0]
        at = helper_at + helper.offset(helper.import_rva)
        name_at = helper_at + helper.offset(struct.unpack_from("<I", data, at + 12)[0])
        assert data[name_at:name_at + len(name)] == name.encode()
        data[name_at + len(name) - 5] = ord("X")  # KERNEL32.dll -> KERNEL3X.dll

    # A system DLL that is no KnownDLL, in place of a name of the same length.
    def comctl32_import(image, base):
        def mutate(data):
            at = base + image.offset(image.import_rva)
            for index, name in enumerate(image.imports()):
                if len(name) == len("COMCTL32.dll") and name.lower() != "comctl32.dll":
                    rva = struct.unpack_from("<I", data, at + 20 * index + 12)[0]
                    name_at = base + image.offset(rva)
                    data[name_at:name_at + len(name)] = b"COMCTL32.dll"
                    return
            raise AssertionError("no import name of comctl32.dll's length")
        return mutate

    # An import of advapi32's in place of one of the image's own: a DLL name of advapi32.dll's
    # length becomes ADVAPI32.dll (still a KnownDLL), and one of its function names no shorter
    # than the new one becomes that function.
    def advapi32_import(image, base, function):
        def mutate(data):
            at = base + image.offset(image.import_rva)
            while True:
                lookup, _, _, name_rva, address = struct.unpack_from("<IIIII", data, at)
                if not name_rva:
                    raise AssertionError("no import to turn into ADVAPI32.dll!" + function)
                dll = image.string_at(name_rva)
                thunk = base + image.offset(lookup or address)
                entry_size = 8 if image.magic == 0x20B else 4
                while len(dll) == len("ADVAPI32.dll"):
                    value = int.from_bytes(data[thunk:thunk + entry_size], "little")
                    if not value:
                        break
                    if not value >> (8 * entry_size - 1):
                        name = image.string_at((value & 0x7FFFFFFF) + 2)
                        if len(name) >= len(function):
                            name_at = base + image.offset(name_rva)
                            data[name_at:name_at + len(dll)] = b"ADVAPI32.dll"
                            function_at = base + image.offset((value & 0x7FFFFFFF) + 2)
                            data[function_at:function_at + len(function) + 1] = function.encode() + b"\0"
                            return
                    thunk += entry_size
                at += 20
        return mutate

    # Each hardening flag cleared in each of the two images, then the faults of one image only.
    flags = [
        (check_pe.TERMINAL_SERVER_AWARE, "not TS-aware", "Terminal-Server aware"),
        (check_pe.DYNAMIC_BASE, "without ASLR", "dynamic base"),
        (check_pe.NX_COMPAT, "without DEP", "NX compatible"),
    ]
    cases = [("%s %s" % (image, label), cleared_flag(at, flag),
              "the %s is not marked %s" % (image, marking))
             for image, at in (("uninstaller", own_flags), ("native helper", helper_flags))
             for flag, label, marking in flags]
    cases += [
        ("uninstaller without relocations", zero_relocations,
         "the uninstaller has no base relocations"),
        ("native helper without high-entropy ASLR",
         cleared_flag(helper_flags, check_pe.HIGH_ENTROPY_VA),
         "the native helper is not marked high-entropy ASLR"),
        ("native helper importing a foreign DLL", foreign_helper_import,
         "the native helper imports DLLs that are not Windows system DLLs"),
        ("uninstaller importing comctl32", comctl32_import(pe, 0),
         "the uninstaller imports DLLs that are not KnownDLLs: comctl32.dll"),
        ("native helper importing comctl32", comctl32_import(helper, helper_at),
         "the native helper imports DLLs that are not KnownDLLs: comctl32.dll"),
    ]

    # Forwarded by Windows to cryptbase.dll and cryptsp.dll, neither a KnownDLL.
    forwarded = [
        ("uninstaller", pe, 0, "SystemFunction036", "cryptbase.dll"),
        ("native helper", helper, helper_at, "SystemFunction036", "cryptbase.dll"),
        ("uninstaller", pe, 0, "SystemFunction041", "cryptbase.dll"),
        ("native helper", helper, helper_at, "CryptGenRandom", "cryptsp.dll"),
    ]
    cases += [("%s importing %s" % (label, function), advapi32_import(image, base, function),
               "the %s imports ADVAPI32.dll!%s, which Windows forwards to %s" % (label, function, target))
              for label, image, base, function, target in forwarded]

    def link_time(at):
        def mutate(data):
            struct.pack_into("<I", data, at, 0x65000000)
        return mutate

    cases += [("%s with a link time stamp" % image, link_time(at),
               "the %s carries a link time stamp" % image)
              for image, at in (("uninstaller", pe.time_stamp_at),
                                ("native helper", helper_at + helper.time_stamp_at))]

    def exe_alone_signed(data):
        # A certificate table of the form Authenticode writes, 8-byte aligned at the file's end.
        data.extend(b"\0" * (-len(data) % 8))
        struct.pack_into("<II", data, pe.certificate_directory_at, len(data), 16)
        data.extend(struct.pack("<IHH", 16, check_pe.WIN_CERT_REVISION_2_0,
                                check_pe.WIN_CERT_TYPE_PKCS_SIGNED_DATA) + b"\x30" * 8)

    unsigned_exe = "the uninstaller carries no Authenticode signature"
    unsigned_helper = "the native helper carries no Authenticode signature"
    # (label, mutation, messages the --signed check must print, messages it must not)
    signature_cases = [
        ("unsigned build as a signed release", lambda data: None, [unsigned_exe, unsigned_helper], []),
        ("signed exe carrying an unsigned helper", exe_alone_signed, [unsigned_helper], [unsigned_exe]),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        def run(label, data, *options):
            path = os.path.join(scratch, label.replace(" ", "_") + ".exe")
            with open(path, "wb") as f:
                f.write(data)
            result = subprocess.run([sys.executable, CHECKER, path, *options],
                                    capture_output=True, text=True)
            return result.returncode, result.stdout

        code, output = run("unchanged", bytes(original))
        if code != 0:
            failures.append("the unchanged build does not pass:\n" + output)
        for label, mutate, expected in cases:
            data = bytearray(original)
            mutate(data)
            code, output = run(label, bytes(data))
            if code != 1 or expected not in output:
                failures.append("%s: exit %d, expected a failure naming %r:\n%s"
                                % (label, code, expected, output))
        for label, mutate, expected, absent in signature_cases:
            data = bytearray(original)
            mutate(data)
            code, output = run(label, bytes(data), "--signed")
            if (code != 1 or any(message not in output for message in expected)
                    or any(message in output for message in absent)):
                failures.append("%s: exit %d, expected a failure naming %r and not %r:\n%s"
                                % (label, code, expected, absent, output))
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("OK: %d mutated builds each failed the check" % (len(cases) + len(signature_cases)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
