// The install log a run on the installed machine leaves, checked against the product's records.
//   Records(bytes)                 the log's records; a failure when bytes are not a log
//   Texts(records)                 the records with their stamps, as one text for a failure's trace
//   RecordsAfterTheOldLog(records) the records after the installer's own, which must lead the log
//                                  unchanged (a log the clean-up could not delete)
//   RemovalRecords(deviceRecord, withoutRecord)
//                                  the worker's records on the installed machine: deviceRecord
//                                  (by default the removal's) per adapter node but those of
//                                  withoutRecord (nodes that go with their parent), then one per
//                                  driver package of the package
//   ExpectRecordTimes(run, records)   every record stamped within the process's life as the system
//                                  recorded it, in time order
//   ExpectRunRecords(run, records, beforeRemovals, deviceRecord, withoutRecord)
//                                  the records of a whole run once the clean-up has deleted the old
//                                  log: the two folders the walk cannot remove (their .log files
//                                  stay), then beforeRemovals, then RemovalRecords(deviceRecord,
//                                  withoutRecord); and their times
#pragma once
#include <string>
#include <vector>

#include "driver/device_removal.h"
#include "install_log.h"
#include "uninstaller_run.h"

std::vector<LogRecord> Records(const std::string& bytes);
std::string Texts(const std::vector<LogRecord>& records);
std::vector<LogRecord> RecordsAfterTheOldLog(const std::vector<LogRecord>& records);
std::vector<std::string> RemovalRecords(const char* deviceRecord = kDeviceRemovedRecord,
                                        const std::vector<std::string>& withoutRecord = {});
void ExpectRecordTimes(const UninstallRun& run, const std::vector<LogRecord>& records);
void ExpectRunRecords(const UninstallRun& run, const std::vector<LogRecord>& records,
                      const std::vector<std::string>& beforeRemovals,
                      const char* deviceRecord = kDeviceRemovedRecord,
                      const std::vector<std::string>& withoutRecord = {});
