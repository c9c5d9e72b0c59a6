// The registry after a run.
//   ExpectRegistryEntriesGone(state)   the policy value and the package's entry gone, their
//                                      neighbours and the other Windows kind's entry still there
#pragma once
#include "registry_state.h"

void ExpectRegistryEntriesGone(const RegistryState& state);
