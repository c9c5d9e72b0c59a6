# A step of make-template.sh (sourced there, with $1 the refusing DLL): makes a 64-bit Windows
# refuse device removal to the 32-bit uninstaller, as 64-bit Windows refuses it to any WOW64
# process and Wine does not. The given 32-bit setupapi.dll goes into syswow64 with Wine's own
# beside it as wsetupapi.dll, which it forwards every other call to, and only processes whose
# image is uninstall.exe load it.
refusal_dll=$1
[ "$UNINSTALL_WINE_ARCH" = win64 ] || { echo "refuse_in_template: needs a 64-bit Windows" >&2; exit 2; }
[ -f "$refusal_dll" ] || { echo "refuse_in_template: no $refusal_dll" >&2; exit 2; }
cp "$windows/syswow64/setupapi.dll" "$windows/syswow64/wsetupapi.dll"
rm -f "$windows/syswow64/setupapi.dll"
cp "$refusal_dll" "$windows/syswow64/setupapi.dll"
# Per image name, so the x86_64 helper and every other program keep Wine's Setup API.
# "native,builtin", not "native": a 64-bit uninstall.exe (the x86_64 build, the seam runner)
# finds only Wine's builtin in system32, which Wine will not load as native, and would not start.
run_wine reg add 'HKCU\Software\Wine\AppDefaults\uninstall.exe\DllOverrides' \
    /v setupapi /t REG_SZ /d native,builtin /f >/dev/null
