// Overwriting secrets (passwords, keys, key schedules) in a way the optimiser keeps.
#pragma once
#include <cstddef>

void SecureWipe(void* data, size_t size);
