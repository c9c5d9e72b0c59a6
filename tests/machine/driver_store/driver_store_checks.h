// The driver store after a run.
//   ExpectPackageInfsGone(state)   none of the package's oemN.inf left, every unrelated one still
//                                  there under its own N, none unreadable
#pragma once
#include "driver_store_state.h"

void ExpectPackageInfsGone(const DriverStoreState& state);
