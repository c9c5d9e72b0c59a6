/*
 * Builds the table of device nodes a test machine starts with and creates them. The table is made
 * once, on the first call of PlantedDevices, and serves both the planting step and the code that
 * later counts the survivors, so both work from the same mustGo flags. Extra nodes asked for by
 * the options are created after the table's nodes and are not in it.
 */
#include "planted_devices.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "devices.h"
#include "published_texts.h"
#include "test_support.h"

namespace {

// Pads to four upper-case digits, so 0x3 becomes 0003, the form used in USB hardware identifiers.
std::string Hex4(WORD value)
{
    char text[8];
    snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string UsbId(const published::AdapterId& adapter)
{
    return "USB\\VID_" + Hex4(adapter.vendorId) + "&PID_" + Hex4(adapter.productId);
}

std::vector<PlantedDevice> MakePlantedDevices()
{
    // Adapter A presents three interfaces at revision 0300; adapter B is a revision-0200 device
    // (the adapters as published). Each node lists its full identifier and the shorter ones
    // Windows adds.
    static std::string a = UsbId(published::kAdapterIds[0]), b = UsbId(published::kAdapterIds[1]);
    // These strings are static because PlantedDevice keeps only a pointer to its instance
    // identifier; as plain locals they would be gone when the table is returned.
    static std::string aParent = a + "\\TQ5830A0001", aMi00 = a + "&MI_00\\7&2F1C0A&0&0000",
                       aMi01 = a + "&MI_01\\7&2F1C0A&0&0001", aMi02 = a + "&MI_02\\7&2F1C0A&0&0002",
                       bParent = b + "\\TQ5830B0007", aOld = a + "\\TQ5830A0100",
                       aLower = "USB\\VID_" + Hex4(published::kAdapterIds[0].vendorId) + "&PID_7F01\\LC01";
    // Same identifier as adapter A's, changed only in case. Its node is marked to stay, so a match
    // that ignores case would show up as a lost node.
    std::string lowerCaseId = a + "&REV_0300";
    std::transform(lowerCaseId.begin(), lowerCaseId.end(), lowerCaseId.begin(), ::tolower);
    // The node at revision 0100 also lists adapter A's short identifier and yet must stay, so
    // matching on the short identifier alone would remove too much.
    return {
        {aParent.c_str(), {a + "&REV_0300", a}, true, "adapter A (rev 0300)"},
        {aMi00.c_str(), {a + "&REV_0300&MI_00", a + "&MI_00"}, true, "adapter A interface 00"},
        {aMi01.c_str(), {a + "&REV_0300&MI_01", a + "&MI_01"}, false, "adapter A interface 01"},
        {aMi02.c_str(), {a + "&REV_0300&MI_02", a + "&MI_02"}, true, "adapter A interface 02"},
        {bParent.c_str(), {b + "&REV_0200", b}, true, "adapter B (rev 0200)"},
        {aOld.c_str(), {a + "&REV_0100", a}, false, "adapter A at revision 0100"},
        {aLower.c_str(), {lowerCaseId}, false, "lower-case identifier"},
        {"USB\\VID_1D6B&PID_0003\\5&2B1A0C&0&1",
         {"USB\\VID_1D6B&PID_0003&REV_0610", "USB\\VID_1D6B&PID_0003"}, false, "USB hub"},
        {"PCI\\VEN_1F2E&DEV_4B10&SUBSYS_00011F2E&REV_01\\4&1A2B3C4D&0&00E4",
         {"PCI\\VEN_1F2E&DEV_4B10&SUBSYS_00011F2E&REV_01", "PCI\\VEN_1F2E&DEV_4B10"}, false,
         "PCI network card"},
        {"ROOT\\NET\\0000", {}, false, "node without hardware IDs"},
    };
}

// The number is padded to at least four digits: 7 gives ROOT\TQBENCH\0007.
std::string ExtraDeviceId(int i)
{
    char id[64];
    snprintf(id, sizeof id, "ROOT\\TQBENCH\\%04d", i);
    return id;
}

}  // namespace

const std::vector<PlantedDevice>& PlantedDevices()
{
    static const std::vector<PlantedDevice> devices = MakePlantedDevices();
    return devices;
}

bool PlantDeviceNodes(const MachineOptions& options, std::string* problem)
{
    auto fail = [&](const std::string& what) {
        if (problem) *problem = what;
        return false;
    };
    // Stops at the first node that cannot be created and names it; nodes created before it are
    // left in place.
    for (const PlantedDevice& device : PlantedDevices())
        if (!CreateDeviceNode(device.instanceId, device.hardwareIds,
                              strncmp(device.instanceId, "USB\\VID_1D6B", 12) == 0 ? kUsbClassGuid
                                                                                  : kNetClassGuid))
            return fail(std::string("device node ") + device.instanceId + ": error " +
                        WindowsErrorText(GetLastError()));
    for (int i = 0; i < options.extraDeviceNodes; ++i) {
        std::string id = ExtraDeviceId(i);
        if (!CreateDeviceNode(id, {"ROOT\\TQBENCH_" + std::to_string(i)}))
            return fail("device node " + id + ": error " + WindowsErrorText(GetLastError()));
    }
    return true;
}
