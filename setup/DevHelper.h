// Thin layer over SetupAPI and the configuration manager that turns their
// buffer-and-size calls into 8-bit strings, Booleans and handles. Never
// raises: failures give empty text, 0, false, -1 or INVALID_HANDLE_VALUE.
#pragma once

#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>

#include <string>

constexpr DWORD TextBufferSize = 32768;

void PrepareTextBuffer(std::string& buffer);
std::string GetDevRegPropertyStr(HDEVINFO set, const SP_DEVINFO_DATA& element, DWORD property);
DWORD GetDevRegPropertyDWord(HDEVINFO set, const SP_DEVINFO_DATA& element, DWORD property);
std::string GetDevInstanceId(HDEVINFO set, const SP_DEVINFO_DATA& element);
// The device key (or its subkey from the path) opened with `access`; the
// value name from the path's last part. INVALID_HANDLE_VALUE on failure.
HKEY OpenDevRegKeyPath(HDEVINFO set, const SP_DEVINFO_DATA& element, DWORD keyType, const std::string& keyPath,
                       DWORD scope, DWORD profile, REGSAM access, std::string& valueName);
std::string ReadDevRegString(HDEVINFO set, const SP_DEVINFO_DATA& element, DWORD keyType,
                             const std::string& keyPath, DWORD scope, DWORD profile);
std::string GetDeviceDescription(HDEVINFO set, const SP_DEVINFO_DATA& element);
std::string GetDeviceName(HDEVINFO set, const SP_DEVINFO_DATA& element);
bool OpenDevInfoByDevInst(HDEVINFO set, SP_DEVINFO_DATA& element, DEVINST devInst);
ULONG GetDevNodeStatus(DEVINST devInst, ULONG& problem);
ULONG GetDevNodeProblem(DEVINST devInst);
bool DevNodeHasProblem(DEVINST devInst);
std::string GetEnumeratorName(HDEVINFO set, const SP_DEVINFO_DATA& element);
bool DeviceHasInterface(const std::string& instanceId, const GUID& interfaceClass);
std::string GetDeviceInterfacePath(const std::string& instanceId, const GUID& interfaceClass);
HANDLE OpenDeviceInterface(const std::string& instanceId, const GUID& interfaceClass);
