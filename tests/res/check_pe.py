#!/usr/bin/env python3
"""Checks the shipped 32-bit uninstaller as built: PE32 for i386, GUI subsystem, stripped, no link
time stamp, imports from Windows system DLLs only, and of those only KnownDLLs, none of them a
function that Windows forwards to a DLL outside the KnownDLLs, Terminal-Server
aware with ASLR and DEP, the manifest and version resources embedded in it, and the native x86_64
helper it carries (the same hardening and no time stamp, plus high-entropy ASLR, and KnownDLLs
only, no such forwarded function). A signed file passes as well as an unsigned one; with --signed, the exe and the helper
inside it must each carry an Authenticode signature.

    check_pe.py EXE [--signed]    exit 0 when every check holds, 1 when one fails, 77 when EXE is
                                  not given
"""
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

SKIP = 77

# The DLLs a Windows installation always has; anything else (the C++ runtime, winpthread, ...)
# would have to travel with the program.
SYSTEM_DLLS = {
    "advapi32.dll", "cfgmgr32.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "newdev.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "setupapi.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "version.dll",
}

# The KnownDLLs: the system maps these from the system directory whatever the search order, so
# an import of one cannot be planted beside the program. Any other DLL an elevated program
# imports is looked for in its own folder first (a Downloads folder, where anything may lie), so
# the executable and its helper import KnownDLLs only and load anything else by full path.
# Source: the values of HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs (and
# KnownDLLs32 for WOW64), as Windows 7 (a public Autoruns listing of its SysWOW64 KnownDLLs) and
# Windows 10 and 11 (the same key) hold them: only the names they all share are here. ntdll is
# no entry there, but is mapped into every process before anything is searched for.
# comctl32 is not one of them.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "comdlg32.dll", "gdi32.dll", "imagehlp.dll", "imm32.dll",
    "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll", "ntdll.dll", "ole32.dll",
    "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}

# Exports of KnownDLLs that Windows forwards to a DLL that is no KnownDLL: the loader resolves such
# a forwarder while it binds the program's imports, before its first line, and looks for the
# target DLL with the program's own folder first, so an import of one loads whatever DLL of that
# name lies beside the program (cryptbase.dll beside an elevated program in a Downloads folder).
# (KnownDLL, export name pattern, where Windows forwards it). Source: advapi32.dll's export table
# since Windows 7, where RtlGenRandom (SystemFunction036) and the other SystemFunction0xx that
# cryptbase.dll holds are forwarders "CRYPTBASE.SystemFunction0xx" (cryptbase exports 001-005,
# 028, 029, 034, 036, 040 and 041; the pattern takes every SystemFunction0xx, as which of them
# forward has changed between releases and none belongs in this program), and where the CryptoAPI
# functions are forwarders "CRYPTSP.Crypt..." (Windows 8 and later, as public listings of its
# exports show).
FORWARDED_OUT_OF_KNOWN_DLLS = [
    ("advapi32.dll", r"SystemFunction0\d\d", "cryptbase.dll"),
    ("advapi32.dll", r"Crypt[A-Z]\w*", "cryptsp.dll"),
]

SUPPORTED_OS = [
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Windows Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
]

RT_RCDATA = 10
RT_VERSION = 16
IDR_NATIVE_HELPER = 101
IDR_REMOVER = 102
RT_MANIFEST = 24

# IMAGE_DLLCHARACTERISTICS_*
HIGH_ENTROPY_VA = 0x0020
DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
TERMINAL_SERVER_AWARE = 0x8000
IMAGE_FILE_RELOCS_STRIPPED = 0x0001

WIN_CERT_REVISION_2_0 = 0x0200
WIN_CERT_TYPE_PKCS_SIGNED_DATA = 0x0002

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    check(result.returncode == 0, "%s failed: %s" % (command[0], result.stderr.strip()))
    return result.stdout


class Pe:
    def __init__(self, data):
        self.data = data
        (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
        if data[:2] != b"MZ" or data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        coff = pe_offset + 4
        self.time_stamp_at = coff + 4
        (self.machine, sections, self.time_stamp, self.symbol_table, self.symbols, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, coff)
        optional = coff + 20
        (self.magic,) = struct.unpack_from("<H", data, optional)
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.import_rva, self.import_size = struct.unpack_from("<II", data, directories + 8 * 1)
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, directories + 8 * 2)
        self.reloc_rva, self.reloc_size = struct.unpack_from("<II", data, directories + 8 * 5)
        # The certificate table's entry holds a file offset, not an RVA: it is not loaded.
        self.certificate_directory_at = directories + 8 * 4
        self.certificate_at, self.certificate_size = struct.unpack_from(
            "<II", data, self.certificate_directory_at)
        self.dll_characteristics_at = optional + 70
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, va, raw_size, raw_pointer = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0"), va, max(vsize, raw_size), raw_pointer))

    def offset(self, rva):
        for _, va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("RVA %#x outside every section" % rva)

    def string_at(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii", errors="replace")

    def imports(self):
        """The names of the DLLs the import directory names, in its order."""
        names = []
        if not self.import_rva:
            return names
        at = self.offset(self.import_rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if not any(descriptor):
                return names
            names.append(self.string_at(descriptor[3]))
            at += 20

    def imported_functions(self):
        """(DLL name, function name or "#ordinal") for every import, in the directory's order."""
        functions = []
        if not self.import_rva:
            return functions
        wide = self.magic == 0x20B
        entry_size, by_ordinal = (8, 1 << 63) if wide else (4, 1 << 31)
        at = self.offset(self.import_rva)
        while True:
            lookup, _, _, name_rva, address = struct.unpack_from("<IIIII", self.data, at)
            if not (lookup or name_rva or address):
                return functions
            dll = self.string_at(name_rva)
            thunk = self.offset(lookup or address)
            while True:
                (value,) = struct.unpack_from("<Q" if wide else "<I", self.data, thunk)
                if not value:
                    break
                if value & by_ordinal:
                    functions.append((dll, "#%d" % (value & 0xFFFF)))
                else:
                    functions.append((dll, self.string_at((value & 0x7FFFFFFF) + 2)))
                thunk += entry_size
            at += 20

    def resources(self):
        """Yields (type, name, language, bytes) for every resource; ids as integers, names as str."""
        if not self.resource_rva:
            return
        base = self.offset(self.resource_rva)

        def entries(directory):
            named, ids = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                if key & 0x80000000:
                    at = base + (key & 0x7FFFFFFF)
                    (length,) = struct.unpack_from("<H", self.data, at)
                    key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield key, target

        for kind, kind_dir in entries(0):
            for name, name_dir in entries(kind_dir & 0x7FFFFFFF):
                for language, leaf in entries(name_dir & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    at = self.offset(rva)
                    yield kind, name, language, self.data[at:at + size]


def check_tools_view(exe):
    description = run("file", "-b", exe)
    check(description.startswith("PE32 executable") and "Intel 80386" in description,
          "file does not see a PE32 i386 executable: " + description.strip())
    check("(GUI)" in description, "file does not see a GUI program: " + description.strip())

    dump = run("i686-w64-mingw32-objdump", "-p", exe)
    check(re.search(r"^Magic\s+010b\s+\(PE32\)", dump, re.M), "objdump: not PE32")
    check(re.search(r"^Subsystem\s+00000002\s+\(Windows GUI\)", dump, re.M),
          "objdump: subsystem is not 2 (Windows GUI)")
    imported = [name.lower() for name in re.findall(r"DLL Name:\s*(\S+)", dump)]
    check(imported, "objdump lists no imported DLL")
    foreign = sorted(set(imported) - SYSTEM_DLLS)
    check(not foreign, "imports DLLs that are not Windows system DLLs: " + ", ".join(foreign))


def check_headers(pe):
    check(pe.machine == 0x14C, "machine is %#x, not i386 (0x14c)" % pe.machine)
    check(pe.magic == 0x10B, "optional header magic %#x, not PE32" % pe.magic)
    check(pe.subsystem == 2, "subsystem %d, not 2 (Windows GUI)" % pe.subsystem)
    check(pe.symbol_table == 0 and pe.symbols == 0, "not stripped: %d COFF symbols" % pe.symbols)


def check_hardening(pe, what, high_entropy):
    """Terminal-Server aware (else GetWindowsDirectoryA may give a per-user folder on a Remote
    Desktop host), ASLR with the relocations it needs, DEP; high-entropy ASLR where asked."""
    flags = pe.dll_characteristics
    wanted = [(TERMINAL_SERVER_AWARE, "Terminal-Server aware"), (DYNAMIC_BASE, "dynamic base (ASLR)"),
              (NX_COMPAT, "NX compatible (DEP)")]
    if high_entropy:
        wanted.append((HIGH_ENTROPY_VA, "high-entropy ASLR"))
    for flag, name in wanted:
        check(flags & flag, "%s is not marked %s (DllCharacteristics %#06x)" % (what, name, flags))
    check(not pe.characteristics & IMAGE_FILE_RELOCS_STRIPPED and pe.reloc_rva and pe.reloc_size,
          "%s has no base relocations, so ASLR cannot move it" % what)


def check_system_imports(imported, what):
    imported = [name.lower() for name in imported]
    check(imported, "%s imports no DLL" % what)
    foreign = sorted(set(imported) - SYSTEM_DLLS)
    check(not foreign, "%s imports DLLs that are not Windows system DLLs: %s" % (what, ", ".join(foreign)))


def check_known_dll_imports(imported, what):
    unknown = sorted(set(name.lower() for name in imported) - KNOWN_DLLS)
    check(not unknown, "%s imports DLLs that are not KnownDLLs: %s" % (what, ", ".join(unknown)))


def check_no_forwarded_imports(functions, what):
    for dll, function in functions:
        for known, pattern, target in FORWARDED_OUT_OF_KNOWN_DLLS:
            if dll.lower() == known and re.fullmatch(pattern, function):
                check(False, "%s imports %s!%s, which Windows forwards to %s, no KnownDLL"
                      % (what, dll, function, target))


def check_manifest(text):
    check("common-controls" not in text.lower(),
          "the manifest names the common controls (a version-6 dependency)")
    root = ET.fromstring(text)
    levels = [e for e in root.iter() if e.tag.endswith("}requestedExecutionLevel")]
    if check(len(levels) == 1, "expected one requestedExecutionLevel, found %d" % len(levels)):
        check(levels[0].get("level") == "requireAdministrator",
              "execution level is %r" % levels[0].get("level"))
        check(levels[0].get("uiAccess") == "false", "uiAccess is %r" % levels[0].get("uiAccess"))
    supported = [e.get("Id") for e in root.iter() if e.tag.endswith("}supportedOS")]
    check(supported == SUPPORTED_OS, "supportedOS ids are %r" % supported)
    dependencies = [e for e in root.iter() if e.tag.endswith("}dependentAssembly")]
    check(not dependencies, "the manifest declares a dependent assembly")


def check_version(block):
    check(struct.pack("<I", 0xFEEF04BD) in block, "version resource has no VS_FIXEDFILEINFO")
    text = block.decode("utf-16-le", errors="replace")
    for key in ("ProductName", "FileDescription", "FileVersion", "ProductVersion"):
        check(key in text, "version resource has no %s" % key)
    check("WIFI6 USB 802.11AX Wireless Adapter" in text, "version resource lacks the product's name")


def check_no_link_time(pe, what):
    """The same sources give the same bytes at any time: no link time in the header."""
    check(pe.time_stamp == 0, "%s carries a link time stamp (%#x): two builds of the same sources "
          "differ" % (what, pe.time_stamp))


def check_signed(pe, what):
    """An Authenticode signature: a certificate table inside the file whose first entry is a
    PKCS#7 SignedData (whether it verifies is osslsigncode's or signtool's question)."""
    at, size = pe.certificate_at, pe.certificate_size
    if not check(size >= 8 and at + size <= len(pe.data),
                 "%s carries no Authenticode signature (certificate table at %#x, %d bytes)"
                 % (what, at, size)):
        return
    length, revision, kind = struct.unpack_from("<IHH", pe.data, at)
    check(revision == WIN_CERT_REVISION_2_0 and kind == WIN_CERT_TYPE_PKCS_SIGNED_DATA
          and 8 < length <= size,
          "%s carries no Authenticode signature (its certificate table holds revision %#x, "
          "type %d, %d bytes)" % (what, revision, kind, length))


def check_carried_image(blob, signed, what, machine, magic, high_entropy):
    """An image the uninstaller carries and writes out to run: a GUI program of the machine given,
    hardened, with no link time, KnownDLL imports only, and signed when the release is."""
    try:
        image = Pe(blob)
    except (ValueError, struct.error) as error:
        check(False, "the %s resource is not a PE image (%s)" % (what, error))
        return
    check(image.machine == machine, "%s machine %#x, not %#x" % (what, image.machine, machine))
    check(image.magic == magic, "%s optional header magic %#x, not %#x" % (what, image.magic, magic))
    check(image.subsystem == 2, "%s subsystem %d, not GUI" % (what, image.subsystem))
    check_hardening(image, "the " + what, high_entropy=high_entropy)
    check_no_link_time(image, "the " + what)
    if signed:
        check_signed(image, "the " + what)
    try:
        imported = image.imports()
    except (ValueError, struct.error) as error:
        check(False, "the %s's import directory cannot be read (%s)" % (what, error))
        return
    check_system_imports(imported, "the " + what)
    check_known_dll_imports(imported, "the " + what)
    check_no_forwarded_imports(image.imported_functions(), "the " + what)


def check_native_helper(blob, signed):
    """The helper that runs the Setup API phases on 64-bit Windows: a native x86_64 GUI program."""
    check_carried_image(blob, signed, "native helper", 0x8664, 0x20B, high_entropy=True)


def check_remover(blob, signed):
    """The remover the self-removal script runs after the exit: a 32-bit GUI program, which runs
    wherever the uninstaller does."""
    check_carried_image(blob, signed, "remover", 0x14C, 0x10B, high_entropy=False)


def main():
    arguments = sys.argv[1:]
    signed = "--signed" in arguments
    arguments = [argument for argument in arguments if argument != "--signed"]
    exe = arguments[0] if arguments else ""
    if not exe:
        print("SKIP: no 32-bit executable given (configure with -DUNINSTALL_I686_EXE=...)")
        return SKIP
    if not os.path.isfile(exe):
        print("FAIL: %s does not exist (build the i686 preset first)" % exe)
        return 1
    with open(exe, "rb") as f:
        pe = Pe(f.read())

    check_tools_view(exe)
    check_headers(pe)
    check_hardening(pe, "the uninstaller", high_entropy=False)
    check_known_dll_imports(pe.imports(), "the uninstaller")
    check_no_forwarded_imports(pe.imported_functions(), "the uninstaller")
    check_no_link_time(pe, "the uninstaller")
    if signed:
        check_signed(pe, "the uninstaller")
    resources = list(pe.resources())
    manifests = [(name, blob) for kind, name, _, blob in resources if kind == RT_MANIFEST]
    if check(len(manifests) == 1, "expected one RT_MANIFEST, found %d" % len(manifests)):
        name, blob = manifests[0]
        check(name == 1, "the manifest's id is %r, not 1 (the process manifest)" % name)
        check_manifest(blob.decode("utf-8"))
    versions = [blob for kind, _, _, blob in resources if kind == RT_VERSION]
    if check(len(versions) == 1, "expected one RT_VERSION, found %d" % len(versions)):
        check_version(versions[0])

    helpers = [blob for kind, name, _, blob in resources
               if kind == RT_RCDATA and name == IDR_NATIVE_HELPER]
    if check(len(helpers) == 1, "expected the native helper as RCDATA %d" % IDR_NATIVE_HELPER):
        check_native_helper(helpers[0], signed)
    removers = [blob for kind, name, _, blob in resources if kind == RT_RCDATA and name == IDR_REMOVER]
    if check(len(removers) == 1, "expected the remover as RCDATA %d" % IDR_REMOVER):
        check_remover(removers[0], signed)

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("OK: %s" % exe)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
