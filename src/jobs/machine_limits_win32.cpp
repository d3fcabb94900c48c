// Windows's figures for machine_limits.h: the processors of the process's
// affinity, the physical memory, and a job object's memory limit (what a
// batch system or a container puts the process in).
#include <bit>

#include "jobs/machine_limits.h"
#include "platform/win32_util.h"

namespace tarvel {

int UsableCores() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    return std::popcount(static_cast<std::uint64_t>(process));
  }
  const DWORD active = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return active > 0 ? static_cast<int>(active) : 1;
}

std::uint64_t PhysicalMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

std::optional<std::uint64_t> MemoryLimit() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr)) {
    return std::nullopt;
  }
  const DWORD flags = job.BasicLimitInformation.LimitFlags;
  std::uint64_t limit = 0;
  if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) limit = job.ProcessMemoryLimit;
  if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) && (limit == 0 || job.JobMemoryLimit < limit)) limit = job.JobMemoryLimit;
  const std::uint64_t physical = PhysicalMemory();
  if (limit == 0 || (physical != 0 && limit >= physical)) return std::nullopt;
  return limit;
}

}  // namespace tarvel
