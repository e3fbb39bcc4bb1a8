// The filter service in the service control manager. Each call opens the
// manager and the service with only the rights it needs and closes both.
#include <cstdlib>

#include "setup/LibHelper.h"
#include "setup/WinHandles.h"

namespace {

struct TServiceAccess {
  TServiceHandle manager;
  TServiceHandle service;
  // The service is opened only when the manager opened; the service handle closes before the
  // manager handle, since members are destroyed in reverse order.
  TServiceAccess(const std::string& name, DWORD managerAccess, DWORD serviceAccess)
      : manager(OpenSCManagerA(nullptr, nullptr, managerAccess)),
        service(manager.Get() ? OpenServiceA(manager.Get(), name.c_str(), serviceAccess) : nullptr) {}
};

// Closing handles may touch the thread's last error; the caller reports it.
class TKeepLastError {
 public:
  TKeepLastError() = default;
  // Restores the saved code at scope end; because TServiceAccess is declared after this object,
  // its handles have already closed by then.
  ~TKeepLastError() { SetLastError(FError); }
  void Keep() { FError = GetLastError(); }
 private:
  DWORD FError = ERROR_SUCCESS;
};

}  // namespace

TServiceConfig GetServiceConfig(const std::string& name) {
  TServiceAccess access(name, SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG);
  if (!access.service.Get()) return nullptr;
  DWORD needed = 0;
  // The first call with no buffer must fail with ERROR_INSUFFICIENT_BUFFER and report the needed
  // size; any other outcome gives null.
  if (QueryServiceConfigA(access.service.Get(), nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed == 0)
    return nullptr;
  // calloc pairs with the free in TFreeDeleter; the record's strings live in the same block after
  // the struct.
  TServiceConfig config(static_cast<QUERY_SERVICE_CONFIGA*>(std::calloc(1, needed)));
  if (!config || !QueryServiceConfigA(access.service.Get(), config.get(), needed, &needed)) return nullptr;
  return config;
}

bool IsServiceEnabled(const std::string& name) {
  const TServiceConfig config = GetServiceConfig(name);
  return config && config->dwStartType != SERVICE_DISABLED;
}

bool IsServiceRunning(const std::string& name) {
  TServiceAccess access(name, SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  return access.service.Get() && QueryServiceStatus(access.service.Get(), &status) &&
         status.dwCurrentState == SERVICE_RUNNING;
}

bool TestStartService(const std::string& name, bool stopAfter) {
  TKeepLastError lastError;
  TServiceAccess access(name, SC_MANAGER_CONNECT, SERVICE_START | (stopAfter ? SERVICE_STOP : 0));
  if (!access.service.Get()) {
    lastError.Keep();
    return false;
  }
  const bool started = StartServiceA(access.service.Get(), 0, nullptr) != FALSE;
  const DWORD error = started ? ERROR_SUCCESS : GetLastError();
  // Saved right after the start call, so the stop request below cannot change the error the caller
  // sees.
  lastError.Keep();
  if (started && stopAfter) {
    SERVICE_STATUS status{};
    ControlService(access.service.Get(), SERVICE_CONTROL_STOP, &status);
  }
  // Also true when the start failed with ERROR_SERVICE_DISABLED; the kept last error then still
  // holds that code.
  return started || error == ERROR_SERVICE_DISABLED;
}

bool TestServiceLoading(const std::string& name, bool stopAfter) {
  // A service that is already running is not started again, and stopAfter has no effect.
  return IsServiceRunning(name) || TestStartService(name, stopAfter);
}

std::string GetServiceBinary(const std::string& name) {
  const TServiceConfig config = GetServiceConfig(name);
  if (!config) return std::string();
  const char* path = config->lpBinaryPathName;
  // An empty binary path gives the service name plus .SYS, which NormalizeDriverPath later places
  // under System32\DRIVERS.
  return (path && *path) ? std::string(path) : name + ".SYS";
}
