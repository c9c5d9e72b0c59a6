// Windows' own check of a signed release: WinVerifyTrust, the call behind the elevation prompt's
// publisher and behind Smart App Control, on the signed uninstaller and on the helper it carries,
// with the throwaway CA that signed them in the machine's root store, as on a maintainer's test
// machine. Wine 8 checks here that a signature is there and that it covers the file's bytes. It
// never reaches the chain to the root for a signer certificate issued with SHA-256: its policy
// step reads the certificate's signature hash into a 20-byte buffer, fails, and returns without
// an error. So a trusted root and an unknown one give the same answer under Wine.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <stdio.h>

#include <string>

#include "res/resource_ids.h"
#include "test_support.h"

namespace {

std::string SignedReleasePath()
{
    return HostPathToWindows(EnvironmentValue("UNINSTALL_SIGNED_RELEASE_EXE"));
}

// The shipped file as the build made it, unsigned (the machine's uninstaller is the signed one).
std::string UnsignedBuildPath()
{
    return HostPathToWindows(EnvironmentValue("UNINSTALL_UNSIGNED_BUILD_EXE"));
}

LONG VerifyTrust(const std::string& path)
{
    WCHAR widePath[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath, MAX_PATH)) return -1;
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = widePath;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

void TrustTestCa()
{
    std::string der;
    ASSERT_TRUE(ReadWholeFile(HostPathToWindows(EnvironmentValue("UNINSTALL_TEST_CA_DER")), &der))
        << "the release test's CA is not there";
    HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE,
                                    "Root");
    ASSERT_NE(nullptr, root) << GetLastError();
    BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING,
                                                  reinterpret_cast<const BYTE*>(der.data()),
                                                  static_cast<DWORD>(der.size()),
                                                  CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    DWORD error = GetLastError();
    CertCloseStore(root, 0);
    ASSERT_TRUE(added) << "the CA did not go into the root store: " << error;
}

// An image the uninstaller carries (the helper, the remover), written out as it would be before
// it runs.
std::string WriteEmbeddedImage(const std::string& exePath, int resourceId, const std::string& target)
{
    HMODULE module = LoadLibraryExA(exePath.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return "";
    std::string image;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId), MAKEINTRESOURCEA(10));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    if (loaded)
        image.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    FreeLibrary(module);
    return !image.empty() && WriteWholeFile(target, image) ? target : "";
}

// A copy with one byte of the first section's code changed, which the signature covers.
std::string WriteAlteredCopy(const std::string& path, const std::string& target)
{
    std::string bytes;
    if (!ReadWholeFile(path, &bytes) || bytes.size() < 0x1000) return "";
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    const IMAGE_NT_HEADERS32* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* first = IMAGE_FIRST_SECTION(nt);
    size_t at = first->PointerToRawData + 16;
    if (at >= bytes.size()) return "";
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return WriteWholeFile(target, bytes) ? target : "";
}

std::string Answer(LONG result)
{
    char text[32];
    snprintf(text, sizeof text, "WinVerifyTrust: 0x%08lX", static_cast<unsigned long>(result));
    return text;
}

std::string ScratchPath(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + name;
}

}  // namespace

TEST(ReleaseTrust, SignedUninstallerAndItsHelperAreTrusted)
{
    ASSERT_NO_FATAL_FAILURE(TrustTestCa());
    LONG exe = VerifyTrust(SignedReleasePath());
    EXPECT_EQ(ERROR_SUCCESS, exe) << "the signed uninstaller, " << Answer(exe);
    const struct {
        int resourceId;
        const char* fileName;
    } carried[] = {{IDR_NATIVE_HELPER, "uninstall_native.exe"}, {IDR_REMOVER, "uninstall_remover.exe"}};
    for (const auto& image : carried) {
        std::string path = WriteEmbeddedImage(SignedReleasePath(), image.resourceId, ScratchPath(image.fileName));
        ASSERT_FALSE(path.empty()) << "no " << image.fileName << " in " << SignedReleasePath();
        LONG trust = VerifyTrust(path);
        EXPECT_EQ(ERROR_SUCCESS, trust) << "the " << image.fileName << " it carries, " << Answer(trust);
    }
}

// The answers above mean something only if WinVerifyTrust here tells a changed or unsigned file
// from a signed one.
TEST(ReleaseTrust, ChangedOrUnsignedFilesAreNot)
{
    ASSERT_NO_FATAL_FAILURE(TrustTestCa());
    std::string altered = WriteAlteredCopy(SignedReleasePath(), ScratchPath("altered.exe"));
    ASSERT_FALSE(altered.empty()) << "could not copy " << SignedReleasePath();
    struct Case {
        const char* what;
        std::string path;
        LONG expected;
    } cases[] = {
        {"the signed uninstaller with one byte of code changed", altered, TRUST_E_BAD_DIGEST},
        {"the unsigned build", UnsignedBuildPath(), TRUST_E_NOSIGNATURE},
    };
    for (const Case& c : cases) {
        LONG result = VerifyTrust(c.path);
        EXPECT_EQ(c.expected, result) << c.what << ", " << Answer(result);
    }
}
