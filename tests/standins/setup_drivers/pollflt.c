/* Stand-in for the filter driver's service: loads and unloads, nothing more. */
#include <ntddk.h>

static void NTAPI Unload(PDRIVER_OBJECT driver) { (void)driver; }

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  (void)registryPath;
  driver->DriverUnload = Unload;
  return STATUS_SUCCESS;
}
