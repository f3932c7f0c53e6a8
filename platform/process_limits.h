// What this process may use: the CPUs it may run on and how many descriptors it may open.
// Reentrant.
#pragma once

namespace dorvale {

// CPUs in this process's affinity mask (what `taskset` leaves), at least 1.
int UsableCpuCount();
// The soft limit on open descriptors.
long OpenFileLimit();

}  // namespace dorvale
