#pragma once
// Facts about the machine the program runs on.

#include <cstdint>

// Number of logical processors, at least 1.
int32_t ProcessorCount();

// Bytes of physical memory; 1 GiB when the system does not tell.
int64_t PhysicalMemoryBytes();
