#include "run_records.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/file_cleanup.h"
#include "driver/device_removal.h"
#include "driver/driver_packages.h"
#include "machine_places.h"
#include "planted_devices.h"
#include "planted_packages.h"
#include "planted_tree.h"
#include "test_support.h"

std::vector<LogRecord> Records(const std::string& bytes)
{
    std::vector<LogRecord> records;
    EXPECT_TRUE(ParseLogRecords(bytes, &records)) << "not a log of records:\n" << bytes;
    return records;
}

std::string Texts(const std::vector<LogRecord>& records)
{
    std::string text;
    for (const LogRecord& record : records) text += record.stamp + " | " + record.text;
    return text;
}

std::vector<LogRecord> RecordsAfterTheOldLog(const std::vector<LogRecord>& records)
{
    std::vector<LogRecord> old = Records(kOldInstallLog);
    EXPECT_GE(records.size(), old.size()) << "the installer's records did not survive";
    size_t kept = std::min(old.size(), records.size());
    for (size_t i = 0; i < kept; ++i) EXPECT_EQ(old[i].text, records[i].text);
    return std::vector<LogRecord>(records.begin() + kept, records.end());
}

std::vector<std::string> RemovalRecords(const char* deviceRecord,
                                        const std::vector<std::string>& withoutRecord)
{
    std::vector<std::string> records;
    for (const PlantedDevice& device : PlantedDevices())
        if (device.mustGo && std::find(withoutRecord.begin(), withoutRecord.end(), device.instanceId) ==
                                 withoutRecord.end())
            records.push_back(deviceRecord);
    for (const PlantedPackage& package : PlantedPackages(MachineOptions()))
        if (package.mustGo)
            records.push_back(Formatted(kPackageRemovedRecord, package.packageName.c_str(), package.oemNumber));
    return records;
}

// Measured against the system's own record of when the process began and ended, both read in
// whole milliseconds as the stamps are.
void ExpectRecordTimes(const UninstallRun& run, const std::vector<LogRecord>& records)
{
    EXPECT_EQ(std::vector<std::string>{},
              RecordTimeFaults(LocalMs(run.creationTime), LocalMs(run.exitTime), records));
}

void ExpectRunRecords(const UninstallRun& run, const std::vector<LogRecord>& records,
                      const std::vector<std::string>& beforeRemovals, const char* deviceRecord,
                      const std::vector<std::string>& withoutRecord)
{
    SCOPED_TRACE("install log:\n" + Texts(records));
    // Sub-folders first, the install directory last; neither is empty, since the .log files stay.
    std::vector<std::string> expected = {
        Formatted(kDirectoryRemovalRecord, InInstallDir("logs").c_str(), (int)ERROR_DIR_NOT_EMPTY),
        Formatted(kDirectoryRemovalRecord, Places().installDir.c_str(), (int)ERROR_DIR_NOT_EMPTY)};
    expected.insert(expected.end(), beforeRemovals.begin(), beforeRemovals.end());
    for (const std::string& removal : RemovalRecords(deviceRecord, withoutRecord)) expected.push_back(removal);
    std::vector<std::string> actual;
    for (const LogRecord& record : records) actual.push_back(record.text);
    EXPECT_EQ(expected, actual);
    ExpectRecordTimes(run, records);
}
