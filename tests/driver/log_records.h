// The install log as a list of record texts, for checking what a phase recorded.
//   LogRecords(path)  each record's text with line ends as the program wrote them ("\n"), in order
#pragma once
#include <string>
#include <vector>

std::vector<std::string> LogRecords(const std::string& path);
