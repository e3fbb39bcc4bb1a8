// Stand-in for the configuration manager calls that Wine 8 leaves as stubs.
// The devnode tree comes from test-written values in each device's Enum key:
//   StandinParent   REG_SZ        instance ID of the parent (none: a root)
//   StandinChildren REG_MULTI_SZ  instance IDs of the children, in order
//   StandinProblem  REG_DWORD     problem number (absent or 0: no problem)
// Devnodes handed out here carry bit 30; others come from Wine's SetupAPI
// (SP_DEVINFO_DATA.DevInst), whose IDs its own CM_Get_Device_IDA knows.
// Interface lists come from Control\DeviceClasses, as Windows keeps them.
// This DLL defines the calls that the header declares as imports.
#define _CFGMGR32_
#include <windows.h>

#include <cfgmgr32.h>

#include <string>
#include <vector>

namespace {

// Marks devnode handles issued by NodeFor. IdOf sends handles without it to setupapi's
// CM_Get_Device_IDA.
constexpr DEVINST OwnMark = 0x40000000;
// Index is the handle without the mark. Entries are only appended, so an issued handle keeps
// naming the same id.
std::vector<std::string> g_ids;  // devnode (without the mark) -> instance ID

const std::string EnumRoot = "SYSTEM\\CurrentControlSet\\Enum\\";

// Matches ids case-insensitively, so one device keeps one handle. A new id is appended; for
// example, the third distinct id gets 0x40000002.
DEVINST NodeFor(const std::string& id) {
  for (size_t i = 0; i < g_ids.size(); ++i)
    if (lstrcmpiA(g_ids[i].c_str(), id.c_str()) == 0) return OwnMark | static_cast<DEVINST>(i);
  g_ids.push_back(id);
  return OwnMark | static_cast<DEVINST>(g_ids.size() - 1);
}

// Marked handles index g_ids, and an index past the end fails. Other handles go to setupapi's own
// export, which is looked up once, on first use.
bool IdOf(DEVINST node, std::string& id) {
  if (node & OwnMark) {
    const size_t i = node & ~OwnMark;
    if (i >= g_ids.size()) return false;
    id = g_ids[i];
    return true;
  }
  using TGetId = CONFIGRET(WINAPI*)(DEVINST, PSTR, ULONG, ULONG);
  static const auto getId = reinterpret_cast<TGetId>(
      reinterpret_cast<void (*)()>(GetProcAddress(LoadLibraryA("setupapi.dll"), "CM_Get_Device_IDA")));
  char buffer[512] = {};
  // One byte is held back from the length so the zero-filled buffer always keeps a terminating
  // NUL.
  if (!getId || getId(node, buffer, sizeof buffer - 1, 0) != CR_SUCCESS) return false;
  id = buffer;
  return true;
}

// The first query asks only for the size. The buffer is then made two bytes larger and
// zero-filled, so string and multi-string data stay terminated even if stored without NULs.
// Returns false when the key or the value is missing.
bool ReadValue(const std::string& id, const char* name, DWORD& type, std::vector<char>& data) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (EnumRoot + id).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  DWORD size = 0;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  data.assign(size + 2, '\0');
  if (r == ERROR_SUCCESS) r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

bool DeviceExists(const std::string& id) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (EnumRoot + id).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::vector<std::string> Children(const std::string& id) {
  std::vector<std::string> list;
  DWORD type = 0;
  std::vector<char> data;
  if (!ReadValue(id, "StandinChildren", type, data)) return list;
  // One id per NUL-terminated entry, ending at the first empty entry; the padding from ReadValue
  // guarantees one exists.
  for (const char* p = data.data(); *p; p += lstrlenA(p) + 1) list.emplace_back(p);
  return list;
}

std::string Parent(const std::string& id) {
  DWORD type = 0;
  std::vector<char> data;
  // Empty means no StandinParent value; callers treat the node as a root.
  return ReadValue(id, "StandinParent", type, data) ? std::string(data.data()) : std::string();
}

// Each byte becomes one wide character with no code page; Narrow keeps the low byte of each
// character. A null pointer narrows to empty.
std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string Narrow(const wchar_t* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(static_cast<char>(*s));
  return out;
}

// Braced lower-case text, the key name used under DeviceClasses.
std::string GuidText(const GUID& g) {
  char text[64];
  wsprintfA(text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3, g.Data4[0],
            g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::string KeyString(HKEY key, const char* sub, const char* name) {
  char buffer[1024] = {};
  DWORD size = sizeof buffer - 1;
  // A missing or non-string value gives empty; the size leaves room for the terminator.
  if (RegGetValueA(key, sub, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return std::string();
  return buffer;
}

DWORD KeyDword(HKEY key, const char* sub, const char* name) {
  DWORD value = 0, size = sizeof value;
  // A missing value reads as 0, which InterfaceList treats as not linked.
  if (RegGetValueA(key, sub, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) return 0;
  return value;
}

// The symbolic links of the interface class, each with its NUL, then one NUL.
std::wstring InterfaceList(const GUID* guid, const wchar_t* deviceId, ULONG flags) {
  // Each subkey of the class key is one interface. A non-empty deviceId selects interfaces by
  // their DeviceInstance. A Linked value of 1 under #\Control marks the interface present, and the
  // SymbolicLink under # is the text returned.
  std::wstring list;
  HKEY classKey = nullptr;
  const std::string path = "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + GuidText(*guid);
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &classKey) == ERROR_SUCCESS) {
    char name[512];
    for (DWORD i = 0;; ++i) {
      DWORD length = sizeof name;
      // Enumeration ends at the first index that fails, normally when there are no more subkeys.
      if (RegEnumKeyExA(classKey, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      const std::string instance = KeyString(classKey, name, "DeviceInstance");
      if (deviceId && *deviceId && lstrcmpiA(instance.c_str(), Narrow(deviceId).c_str()) != 0) continue;
      const std::string sub = std::string(name) + "\\#";
      const bool linked = KeyDword(classKey, (sub + "\\Control").c_str(), "Linked") == 1;
      // Only the present-only flag filters on Linked; any other flags value lists every interface.
      if (flags == CM_GET_DEVICE_INTERFACE_LIST_PRESENT && !linked) continue;
      const std::string link = KeyString(classKey, sub.c_str(), "SymbolicLink");
      // Interfaces without a SymbolicLink are left out.
      if (!link.empty()) list += Widen(link) + L'\0';
    }
    RegCloseKey(classKey);
  }
  // The final NUL ends the list, so an empty result is one NUL, size 1.
  return list + L'\0';
}

}  // namespace

extern "C" {

// Parents, children and siblings get handles from NodeFor, so walking from a setupapi handle
// yields marked ones.
CONFIGRET WINAPI CM_Get_Parent(PDEVINST parent, DEVINST node, ULONG) {
  std::string id;
  if (!parent || !IdOf(node, id)) return CR_INVALID_DEVNODE;
  const std::string p = Parent(id);
  if (p.empty()) return CR_NO_SUCH_DEVNODE;
  *parent = NodeFor(p);
  return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Get_Child(PDEVINST child, DEVINST node, ULONG) {
  std::string id;
  if (!child || !IdOf(node, id)) return CR_INVALID_DEVNODE;
  const auto list = Children(id);
  if (list.empty()) return CR_NO_SUCH_DEVNODE;
  *child = NodeFor(list.front());
  return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Get_Sibling(PDEVINST sibling, DEVINST node, ULONG) {
  std::string id;
  if (!sibling || !IdOf(node, id)) return CR_INVALID_DEVNODE;
  // The sibling is the entry after this node in its parent's child list. The last child, or a node
  // missing from that list, gets CR_NO_SUCH_DEVNODE.
  const auto list = Children(Parent(id));
  // i + 1 < size stops before the last entry, which has no next sibling.
  for (size_t i = 0; i + 1 < list.size(); ++i)
    if (lstrcmpiA(list[i].c_str(), id.c_str()) == 0) {
      *sibling = NodeFor(list[i + 1]);
      return CR_SUCCESS;
    }
  return CR_NO_SUCH_DEVNODE;
}

CONFIGRET WINAPI CM_Get_Device_ID_Size(PULONG length, DEVINST node, ULONG) {
  std::string id;
  if (!length || !IdOf(node, id)) return CR_INVALID_DEVNODE;
  *length = static_cast<ULONG>(id.size());
  return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Get_Device_IDA(DEVINST node, PSTR buffer, ULONG length, ULONG) {
  std::string id;
  if (!buffer || !IdOf(node, id)) return CR_INVALID_DEVNODE;
  // length counts the NUL, so a five-character id needs at least 6.
  if (length < id.size() + 1) return CR_BUFFER_SMALL;
  lstrcpyA(buffer, id.c_str());
  return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Get_Device_IDW(DEVINST node, PWSTR buffer, ULONG length, ULONG) {
  std::string id;
  if (!buffer || !IdOf(node, id)) return CR_INVALID_DEVNODE;
  if (length < id.size() + 1) return CR_BUFFER_SMALL;
  // The same check as the ANSI form, counted in wide characters.
  lstrcpyW(buffer, Widen(id).c_str());
  return CR_SUCCESS;
}

// Reports a started device, or DN_HAS_PROBLEM with the stored number when StandinProblem is a
// nonzero REG_DWORD; DN_DRIVER_LOADED is set either way. A handle whose Enum key is gone gives
// CR_NO_SUCH_DEVNODE.
CONFIGRET WINAPI CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST node, ULONG) {
  std::string id;
  if (!status || !problem || !IdOf(node, id)) return CR_INVALID_DEVNODE;
  if (!DeviceExists(id)) return CR_NO_SUCH_DEVNODE;
  DWORD type = 0;
  std::vector<char> data;
  DWORD number = 0;
  // The type check keeps a value of another type from being read as a number.
  if (ReadValue(id, "StandinProblem", type, data) && type == REG_DWORD) number = *reinterpret_cast<DWORD*>(data.data());
  *problem = number;
  *status = DN_DRIVER_LOADED | (number ? DN_HAS_PROBLEM : DN_STARTED);
  return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Locate_DevNodeA(PDEVINST node, DEVINSTID_A id, ULONG) {
  // Only ids with a key under Enum get a handle. A null pointer or a null id also gives
  // CR_NO_SUCH_DEVNODE.
  if (!node || !id || !DeviceExists(id)) return CR_NO_SUCH_DEVNODE;
  *node = NodeFor(id);
  return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Locate_DevNodeW(PDEVINST node, DEVINSTID_W id, ULONG flags) {
  const std::string narrow = Narrow(id);
  // Keeps each character's low byte and hands over to the ANSI form.
  return CM_Locate_DevNodeA(node, const_cast<char*>(narrow.c_str()), flags);
}

CONFIGRET WINAPI CM_Get_Device_Interface_List_SizeW(PULONG length, LPGUID guid, DEVINSTID_W deviceId, ULONG flags) {
  if (!length || !guid) return CR_INVALID_POINTER;
  *length = static_cast<ULONG>(InterfaceList(guid, deviceId, flags).size());
  return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Get_Device_Interface_ListW(LPGUID guid, DEVINSTID_W deviceId, PZZWSTR buffer, ULONG length,
                                               ULONG flags) {
  if (!guid || !buffer) return CR_INVALID_POINTER;
  const std::wstring list = InterfaceList(guid, deviceId, flags);
  // length is in wide characters and must cover the list including its final NUL.
  if (length < list.size()) return CR_BUFFER_SMALL;
  memcpy(buffer, list.data(), list.size() * sizeof(wchar_t));
  return CR_SUCCESS;
}

}  // extern "C"
