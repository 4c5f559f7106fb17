#pragma once
// Facts about the machine the program runs on.

#include <cstdint>

// Number of logical processors, at least 1.
int32_t ProcessorCount();

// Bytes of physical memory; 1 GiB when the system does not tell.
int64_t PhysicalMemoryBytes();

// Bytes of memory the program can still take without pushing others out: the system's
// available memory plus free swap; -1 when the system does not say.
int64_t AvailableMemory();
