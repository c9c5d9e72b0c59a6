// The random source: the CNG random-number generator of the system directory's bcrypt.dll,
// loaded by full path when it is asked for.
//
// Not advapi32's RtlGenRandom (SystemFunction036): since Windows 7 that export forwards to
// cryptbase.dll, which is no KnownDLL, and the loader resolves a forwarder by the search that
// puts the program's own folder first; an import of it loads a cryptbase.dll beside this
// elevated program before its first line runs, and GetProcAddress on advapi32 follows the same
// forwarder. bcrypt's RNG provider is the documented source from Windows Vista on (the
// system-preferred RNG without a provider handle needs Windows 7), and Wine has it too.
#include "core/system_random.h"

#include <bcrypt.h>

#include "core/system_dlls.h"

typedef NTSTATUS(WINAPI* OpenAlgorithmProviderFunction)(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id,
                                                         LPCWSTR implementation, ULONG flags);
typedef NTSTATUS(WINAPI* GenRandomFunction)(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG size,
                                             ULONG flags);
typedef NTSTATUS(WINAPI* CloseAlgorithmProviderFunction)(BCRYPT_ALG_HANDLE algorithm, ULONG flags);

bool SystemRandomBytes(BYTE* buffer, size_t size)
{
    if ((ULONG)size != size) return false;
    HMODULE bcrypt = LoadSystemDll("bcrypt.dll");
    if (!bcrypt) return false;
    OpenAlgorithmProviderFunction openProvider =
        OptionalExport<OpenAlgorithmProviderFunction>(bcrypt, "BCryptOpenAlgorithmProvider");
    GenRandomFunction genRandom = OptionalExport<GenRandomFunction>(bcrypt, "BCryptGenRandom");
    CloseAlgorithmProviderFunction closeProvider =
        OptionalExport<CloseAlgorithmProviderFunction>(bcrypt, "BCryptCloseAlgorithmProvider");
    bool filled = false;
    BCRYPT_ALG_HANDLE algorithm = NULL;
    if (openProvider && genRandom && closeProvider &&
        BCRYPT_SUCCESS(openProvider(&algorithm, BCRYPT_RNG_ALGORITHM, NULL, 0))) {
        filled = BCRYPT_SUCCESS(genRandom(algorithm, buffer, (ULONG)size, 0));
        closeProvider(algorithm, 0);
    }
    FreeLibrary(bcrypt);
    return filled;
}
