#!/usr/bin/env python3
"""scripts/release.sh as a maintainer runs it, in fresh clones of this repository (so what it
builds is the committed HEAD), with a throwaway CA and code-signing key made by openssl where a
case signs (no key material lives in the repository).

    test_release.py reproducible SOURCE WORK
        two releases of the same commit, in two clones in two folders, side by side but the second
        started once the first has linked its helper (so each image at two link times), under two
        umasks, time zones and SOURCE_DATE_EPOCH values, the second clone with an uncommitted
        edit: the same bytes, the same sums, a file that passes the built-file checks
    test_release.py signed SOURCE WORK
        a signed release: the exe and the helper inside it verify against the throwaway CA with a
        SHA-256 digest and the product's name, the sums are the signed file's, and the password
        is on no command line, in no child's environment and in no output. Leaves
        WORK/clone/dist/uninstall.exe and the CA as WORK/ca/ca.der for the checks that take them
    test_release.py refused SOURCE WORK
        a wrong password, a missing key, a missing password file, no password file named: each a
        clear error, a non-zero exit, and no dist/uninstall.exe (an earlier one goes too)

Each release builds with JOBS compile jobs: JOBS from the environment, else a quarter of the
processors this process may run on (at least one), since the Wine scenarios run beside them.

Exit 0 when every check holds, 1 when one fails.
"""
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res"))
import check_pe  # noqa: E402

CHECK_PE = os.path.join(os.path.dirname(check_pe.__file__), "check_pe.py")
PRODUCT_NAME = "WIFI6 USB 802.11AX Wireless Adapter Uninstall"
PASSWORD = "throwaway key password 4711"
WRONG_PASSWORD = "not the key password 0815"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(command, cwd=None, env=None, umask=None, input_text=None):
    """Runs a command and returns (exit code, stdout and stderr together)."""
    result = subprocess.run(command, cwd=cwd, env=env, input=input_text, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            preexec_fn=(lambda: os.umask(umask)) if umask is not None else None)
    return result.returncode, result.stdout


def must(command, **options):
    code, output = run(command, **options)
    if code != 0:
        raise SystemExit("FAIL: %s exited with %d:\n%s" % (" ".join(command), code, output))
    return output


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def clone(source, target, umask=0o022):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    must(["git", "clone", "-q", "--", source, target], umask=umask)
    return target


def release_jobs():
    if os.environ.get("JOBS"):
        return os.environ["JOBS"]
    return str(max(1, len(os.sched_getaffinity(0)) // 4))


def start_release(clone_dir, umask=0o022, **variables):
    """Starts the clone's release script; variables are added to the environment (None removes).
    Returns what finish_release takes."""
    env = dict(os.environ)
    for name in ("UNINSTALL_SIGN_PKCS12", "UNINSTALL_SIGN_PASSWORD_FILE",
                 "UNINSTALL_SIGN_TIMESTAMP_URL", "SOURCE_DATE_EPOCH"):
        env.pop(name, None)
    env["JOBS"] = release_jobs()
    for name, value in variables.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    if "TMPDIR" in env:
        os.makedirs(env["TMPDIR"], exist_ok=True)
    output = tempfile.TemporaryFile(mode="w+")
    # The build yields the processor to the Wine scenarios beside it, whose runs are bounded.
    process = subprocess.Popen(
        ["nice", "-n", "10", "bash", os.path.join(clone_dir, "scripts", "release.sh")],
        cwd=clone_dir, env=env, text=True, stdout=output, stderr=subprocess.STDOUT,
        preexec_fn=lambda: os.umask(umask))
    return process, output


def finish_release(started):
    """(exit code, stdout and stderr together) of a started release, once it has ended."""
    process, output = started
    code = process.wait()
    output.seek(0)
    text = output.read()
    output.close()
    return code, text


def release(clone_dir, umask=0o022, **variables):
    return finish_release(start_release(clone_dir, umask, **variables))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def make_signing_key(folder):
    """A throwaway CA and a code-signing certificate it issued, as a PKCS#12 file whose password
    is in a file of its own. Returns (ca.crt, key.p12, password file)."""
    fresh_folder(folder)
    at = lambda name: os.path.join(folder, name)  # noqa: E731
    write(at("password"), PASSWORD + "\n")
    write(at("leaf.ext"), "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                          "extendedKeyUsage=codeSigning\n")
    must(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
          "-subj", "/CN=Throwaway Release Test CA", "-keyout", at("ca.key"), "-out", at("ca.crt"),
          "-addext", "basicConstraints=critical,CA:TRUE",
          "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    must(["openssl", "x509", "-in", at("ca.crt"), "-outform", "DER", "-out", at("ca.der")])
    must(["openssl", "req", "-newkey", "rsa:2048", "-nodes",
          "-subj", "/CN=Throwaway Release Signer", "-keyout", at("leaf.key"), "-out", at("leaf.csr")])
    must(["openssl", "x509", "-req", "-in", at("leaf.csr"), "-CA", at("ca.crt"),
          "-CAkey", at("ca.key"), "-CAcreateserial", "-days", "2", "-extfile", at("leaf.ext"),
          "-out", at("leaf.crt")])
    must(["openssl", "pkcs12", "-export", "-inkey", at("leaf.key"), "-in", at("leaf.crt"),
          "-certfile", at("ca.crt"), "-passout", "file:" + at("password"), "-out", at("key.p12")])
    return at("ca.crt"), at("key.p12"), at("password")


def embedded_image(exe_bytes, resource_id):
    pe = check_pe.Pe(exe_bytes)
    blobs = [blob for kind, name, _, blob in pe.resources()
             if kind == check_pe.RT_RCDATA and name == resource_id]
    return blobs[0] if len(blobs) == 1 else None


def embedded_helper(exe_bytes):
    return embedded_image(exe_bytes, check_pe.IDR_NATIVE_HELPER)


def header_fields(data, base=0):
    """Where a PE image's link time and checksum lie (for naming a difference)."""
    pe_offset = base + int.from_bytes(data[base + 0x3C:base + 0x40], "little")
    return {pe_offset + 8: "time stamp", pe_offset + 24 + 64: "checksum"}


def describe_difference(a, b):
    images = [("the uninstaller's", 0)]
    for name, resource_id in (("the helper's", check_pe.IDR_NATIVE_HELPER),
                              ("the remover's", check_pe.IDR_REMOVER)):
        image = embedded_image(a, resource_id)
        if image:
            images.append((name, a.find(image)))
    fields = {at + i: "%s %s" % (image, name) for image, base in images
              for at, name in header_fields(a, base).items() for i in range(4)}
    offsets = [i for i in range(min(len(a), len(b))) if a[i] != b[i]]
    named = sorted({fields[i] for i in offsets if i in fields})
    others = [i for i in offsets if i not in fields]
    return "%d bytes differ (sizes %d and %d): %s; %d other bytes%s" % (
        len(offsets), len(a), len(b), ", ".join(named) or "no header field", len(others),
        (" from %#x" % others[0]) if others else "")


def wait_for_file(pattern, process, seconds):
    """Whether a file matching pattern came within seconds (or the process ended first, which the
    caller's checks of its output then show)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if glob.glob(pattern) or process.poll() is not None:
            return True
        time.sleep(0.5)
    return False


def reproducible(source, work):
    fresh_folder(work)
    first = clone(source, os.path.join(work, "one", "clone"))
    second = clone(source, os.path.join(work, "a-second-folder-with-a-longer-name", "deeper",
                                        "clone"), umask=0o077)
    # An edit the second clone has not committed: a release is of the commit, not the tree.
    rc_path = os.path.join(second, "uninstall", "res", "uninstall.rc")
    rc = read(rc_path).decode()
    check('"1.0.0.0"' in rc, "uninstall.rc has no version string to edit")
    write(rc_path, rc.replace('"1.0.0.0"', '"9.9.9.9"'))

    # Side by side, but the second starts two seconds after the first has linked its helper: both
    # build the same sources, so each of the second's images is linked about one helper build
    # after the first's same image, and a link time in the file would tell them apart.
    settings = ((first, 0o022, "UTC", "1"), (second, 0o077, "Pacific/Kiritimati", "2000000000"))
    started = []
    for clone_dir, umask, tz, epoch in settings:
        tmp = os.path.join(os.path.dirname(clone_dir), "tmp")
        if started:
            first_helper = os.path.join(os.path.dirname(first), "tmp", "uninstall-release.*",
                                        "helper", "uninstall", "uninstall_native.exe")
            if not check(wait_for_file(first_helper, started[0][1][0], 1500),
                         "the first release linked no helper within 25 minutes"):
                started[0][1][0].kill()
                finish_release(started[0][1])
                return
            time.sleep(2)
            print("the second release starts %.0f s after the first, which has linked its helper"
                  % (time.monotonic() - first_start))
        else:
            first_start = time.monotonic()
        started.append((clone_dir, start_release(clone_dir, umask=umask, TZ=tz,
                                                 SOURCE_DATE_EPOCH=epoch, TMPDIR=tmp)))
    runs = [(clone_dir, *finish_release(process)) for clone_dir, process in started]

    outputs = []
    for clone_dir, code, output in runs:
        dist = os.path.join(clone_dir, "dist")
        exe = os.path.join(dist, "uninstall.exe")
        if not check(code == 0 and os.path.isfile(exe),
                     "the release in %s exited with %d:\n%s" % (clone_dir, code, output[-4000:])):
            return
        code, sums = run(["sha256sum", "-c", "SHA256SUMS"], cwd=dist)
        check(code == 0 and sums.strip() == "uninstall.exe: OK",
              "sha256sum -c in %s: %s" % (dist, sums.strip()))
        code, pe_output = run([sys.executable, CHECK_PE, exe])
        check(code == 0, "the release fails the built-file checks:\n" + pe_output)
        outputs.append((read(exe), read(os.path.join(dist, "SHA256SUMS")),
                        os.stat(exe).st_mode & 0o777))
    (exe_a, sums_a, mode_a), (exe_b, sums_b, mode_b) = outputs
    check(exe_a == exe_b, "two releases of one commit differ: " + describe_difference(exe_a, exe_b))
    check(sums_a == sums_b, "the two SHA256SUMS differ:\n%s%s" % (sums_a.decode(), sums_b.decode()))
    check(mode_a == mode_b and mode_a & 0o004,
          "dist/uninstall.exe modes %o and %o: the umask decided" % (mode_a, mode_b))
    check(hashlib.sha256(exe_a).hexdigest() in sums_a.decode(), "SHA256SUMS is not the file's sum")


def osslsigncode_wrapper(folder, record):
    """An osslsigncode first on PATH that records each call's arguments and environment."""
    real = shutil.which("osslsigncode")
    fresh_folder(folder)
    wrapper = os.path.join(folder, "osslsigncode")
    write(wrapper, '#!/bin/sh\n{ printf "call:"; printf " %%s" "$@"; echo; env; } >>"%s"\n'
                   'exec "%s" "$@"\n' % (record, real))
    os.chmod(wrapper, 0o755)
    return folder


def verify(path, ca, what):
    code, output = run(["osslsigncode", "verify", "-CAfile", ca, "-in", path])
    if not check(code == 0 and "Signature verification: ok" in output,
                 "%s does not verify against the test CA (exit %d):\n%s" % (what, code, output)):
        return
    check(re.search(r"^Message digest algorithm\s*:\s*SHA256\s*$", output, re.M),
          "%s is not signed with a SHA-256 digest:\n%s" % (what, output))
    check("Text description: %s\n" % PRODUCT_NAME in output,
          "%s's signature does not carry the product's name:\n%s" % (what, output))


def signed(source, work):
    fresh_folder(work)
    ca, pkcs12, password_file = make_signing_key(os.path.join(work, "ca"))
    unrelated_ca = os.path.join(work, "unrelated-ca.crt")
    must(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
          "-subj", "/CN=Unrelated CA", "-keyout", os.path.join(work, "unrelated-ca.key"),
          "-out", unrelated_ca])
    record = os.path.join(work, "osslsigncode-calls.txt")
    bin_dir = osslsigncode_wrapper(os.path.join(work, "bin"), record)
    clone_dir = clone(source, os.path.join(work, "clone"))
    code, output = release(clone_dir, UNINSTALL_SIGN_PKCS12=pkcs12,
                           UNINSTALL_SIGN_PASSWORD_FILE=password_file,
                           PATH=bin_dir + os.pathsep + os.environ["PATH"])
    dist = os.path.join(clone_dir, "dist")
    exe = os.path.join(dist, "uninstall.exe")
    if not check(code == 0 and os.path.isfile(exe),
                 "the signed release exited with %d:\n%s" % (code, output[-4000:])):
        return
    check(PASSWORD not in output, "the release printed the password")
    calls = read(record).decode() if os.path.isfile(record) else ""
    check(calls.count("call: sign ") == 3,
          "expected three signing calls (helper, remover, exe), recorded:\n" + calls)
    check(PASSWORD not in calls,
          "the password was on osslsigncode's command line or in its environment")

    verify(exe, ca, "the signed uninstaller")
    helper = embedded_helper(read(exe))
    if check(helper is not None, "the signed uninstaller carries no native helper"):
        helper_path = os.path.join(work, "uninstall_native.exe")
        with open(helper_path, "wb") as f:
            f.write(helper)
        verify(helper_path, ca, "the helper inside the signed uninstaller")
    remover = embedded_image(read(exe), check_pe.IDR_REMOVER)
    if check(remover is not None, "the signed uninstaller carries no remover"):
        remover_path = os.path.join(work, "uninstall_remover.exe")
        with open(remover_path, "wb") as f:
            f.write(remover)
        verify(remover_path, ca, "the remover inside the signed uninstaller")
    code, output = run(["osslsigncode", "verify", "-CAfile", unrelated_ca, "-in", exe])
    check(code != 0, "the signed uninstaller verifies against a CA that never issued its key")
    code, sums = run(["sha256sum", "-c", "SHA256SUMS"], cwd=dist)
    check(code == 0 and sums.strip() == "uninstall.exe: OK",
          "sha256sum -c of the signed release: " + sums)


def refused(source, work):
    fresh_folder(work)
    ca, pkcs12, password_file = make_signing_key(os.path.join(work, "ca"))
    wrong_password_file = os.path.join(work, "wrong-password")
    write(wrong_password_file, WRONG_PASSWORD + "\n")
    missing = os.path.join(work, "not-there")
    clone_dir = clone(source, os.path.join(work, "clone"))
    dist = os.path.join(clone_dir, "dist")
    # (case, signing variables, what the error must say); the wrong password last, since only
    # osslsigncode can tell, once the helper is built.
    cases = [
        ("a PKCS#12 file that is not there",
         {"UNINSTALL_SIGN_PKCS12": missing, "UNINSTALL_SIGN_PASSWORD_FILE": password_file},
         "cannot read the PKCS#12 file " + missing),
        ("a password file that is not there",
         {"UNINSTALL_SIGN_PKCS12": pkcs12, "UNINSTALL_SIGN_PASSWORD_FILE": missing},
         "cannot read the password file " + missing),
        ("no password file named", {"UNINSTALL_SIGN_PKCS12": pkcs12},
         "no UNINSTALL_SIGN_PASSWORD_FILE"),
        ("a wrong password",
         {"UNINSTALL_SIGN_PKCS12": pkcs12, "UNINSTALL_SIGN_PASSWORD_FILE": wrong_password_file},
         "could not sign the native helper"),
    ]
    for label, variables, expected in cases:
        # What an earlier release left must not pass for this one's output.
        os.makedirs(dist, exist_ok=True)
        write(os.path.join(dist, "uninstall.exe"), "an earlier release\n")
        write(os.path.join(dist, "SHA256SUMS"), "0  uninstall.exe\n")
        code, output = release(clone_dir, **variables)
        check(code != 0, "%s: the release exited with 0" % label)
        check(expected in output,
              "%s: the error does not say %r:\n%s" % (label, expected, output[-4000:]))
        for name in ("uninstall.exe", "SHA256SUMS"):
            check(not os.path.exists(os.path.join(dist, name)), "%s: dist/%s is there" % (label, name))
        check(PASSWORD not in output and WRONG_PASSWORD not in output,
              "%s: a password was printed" % label)


def main():
    modes = {"reproducible": reproducible, "signed": signed, "refused": refused}
    if len(sys.argv) != 4 or sys.argv[1] not in modes:
        print(__doc__)
        return 2
    source, work = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    if run(["git", "-C", source, "rev-parse", "--git-dir"])[0] != 0:
        print("FAIL: %s is not a git checkout: a release is made from one" % source)
        return 1
    head = must(["git", "-C", source, "rev-parse", "HEAD"]).strip()
    print("release of commit %s (uncommitted edits are no part of a release)" % head)
    modes[sys.argv[1]](source, work)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("OK: %s" % sys.argv[1])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
