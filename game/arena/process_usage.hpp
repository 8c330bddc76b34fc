// What a process of this machine has used so far, as Linux's /proc tells it: the arena reads its
// game server's figures there, and the machine's load beside them, since the machine is shared.
#pragma once

#include <optional>
#include <string>

namespace vorlin {

struct ProcessUsage {
  double cpu_seconds = 0.0;  // user and system time together
  double resident_mb = 0.0;
  double peak_resident_mb = 0.0;
};

// Nullopt when there is no such process or its figures cannot be read.
std::optional<ProcessUsage> read_process_usage(int pid);
// The load averages over 1, 5 and 15 minutes as /proc/loadavg writes them; "?" when unreadable.
std::string machine_load();

}  // namespace vorlin
