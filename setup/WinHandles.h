// RAII owners for the handles Setup opens (Windows only).
#pragma once

#include <windows.h>
#include <setupapi.h>
#include <winsvc.h>

#include <cstddef>

// A record size as the 32-bit program (the one shipped) and the 64-bit one
// (the one the tests run) must have it: the system checks sizes passed in
// cbSize, so each such record is pinned for both.
constexpr size_t SizeFor32Or64(size_t size32, size_t size64) { return sizeof(void*) == 4 ? size32 : size64; }

class TRegKey {
 public:
  explicit TRegKey(HKEY key = nullptr) : FKey(key == INVALID_HANDLE_VALUE ? nullptr : key) {}
  ~TRegKey() { if (FKey) RegCloseKey(FKey); }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  HKEY Get() const { return FKey; }
  bool Valid() const { return FKey != nullptr; }
 private:
  HKEY FKey;
};

class TFileHandle {
 public:
  explicit TFileHandle(HANDLE h = INVALID_HANDLE_VALUE) : FHandle(h) {}
  ~TFileHandle() { if (Valid()) CloseHandle(FHandle); }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  HANDLE Get() const { return FHandle; }
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
 private:
  HANDLE FHandle;
};

class TDevInfoSet {
 public:
  explicit TDevInfoSet(HDEVINFO set = INVALID_HANDLE_VALUE) : FSet(set) {}
  ~TDevInfoSet() { if (Valid()) SetupDiDestroyDeviceInfoList(FSet); }
  TDevInfoSet(const TDevInfoSet&) = delete;
  TDevInfoSet& operator=(const TDevInfoSet&) = delete;
  HDEVINFO Get() const { return FSet; }
  bool Valid() const { return FSet != INVALID_HANDLE_VALUE; }
  HDEVINFO Release() { HDEVINFO s = FSet; FSet = INVALID_HANDLE_VALUE; return s; }
  void Reset(HDEVINFO set) { if (Valid()) SetupDiDestroyDeviceInfoList(FSet); FSet = set; }
 private:
  HDEVINFO FSet;
};

class TServiceHandle {
 public:
  explicit TServiceHandle(SC_HANDLE h = nullptr) : FHandle(h) {}
  ~TServiceHandle() { if (FHandle) CloseServiceHandle(FHandle); }
  TServiceHandle(const TServiceHandle&) = delete;
  TServiceHandle& operator=(const TServiceHandle&) = delete;
  SC_HANDLE Get() const { return FHandle; }
 private:
  SC_HANDLE FHandle;
};
