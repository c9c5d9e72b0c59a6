// The install log read back: the message of every record, in order.
//   ReadLogMessages(path, &messages)  false when there is no log; each message with its CR LF
//                                     line ends turned back into "\n"
#pragma once
#include <string>
#include <vector>

bool ReadLogMessages(const std::string& path, std::vector<std::string>* messages);
