// The services after a run.
//   ExpectServicesGone(state)   none of the three registered, none of their images running, their
//                               log deleted
#pragma once
#include "service_state.h"

void ExpectServicesGone(const ServiceState& state);
