// What this process may use: the CPUs it may run on, how many descriptors it may open, and
// giving freed memory back.
// Reentrant.
#pragma once

namespace dorvale {

// CPUs in this process's affinity mask (what `taskset` leaves), at least 1.
int UsableCpuCount();
// The soft limit on open descriptors.
long OpenFileLimit();
// Hands memory that was freed back to the system (the heaps of threads that have ended keep it).
void ReleaseFreedMemory();
// Lets all threads share two heaps instead of one each: short-lived workers would otherwise each
// leave a few hundred kilobytes behind. For a program's start, before threads are made.
void ShareThreadHeaps();

}  // namespace dorvale
