/*
 * Checks registration, processes and log separately; state.running is not looked at.
 */
#include "service_checks.h"

#include <gtest/gtest.h>

void ExpectServicesGone(const ServiceState& state)
{
    EXPECT_EQ(0, state.registered);
    EXPECT_EQ(0, state.processes);
    EXPECT_FALSE(state.logExists);
}
