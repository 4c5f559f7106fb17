#pragma once
// Facts about the machine the program runs on.

#include <cstdint>

// Number of logical processors, at least 1.
int32_t ProcessorCount();
