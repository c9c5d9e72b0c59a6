// The driver store's part of the machine's state.
//   DriverStoreState, ReadDriverStoreState()   the package's oemN.inf still there, the others
//                                              by N, and any that could not be read
#pragma once
#include <string>
#include <vector>

struct DriverStoreState {
    int packageInfs = 0;                      // planted oemN.inf of the package still there
    int otherInfs = 0;                        // other oemN.inf still there
    std::vector<int> otherInfNumbers;         // their N
    std::vector<std::string> unreadableInfs;  // oemN.inf there but unreadable, with the error
};

DriverStoreState ReadDriverStoreState();
