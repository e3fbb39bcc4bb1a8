// Host stand-in of virtual_pad_win32.cpp (see platform/vigem_host.h).
#include "platform/vigem_host.h"

namespace {

// host_vigem() hands out g_state and host_vigem_reset() replaces it with a default record; the
// three ints are never read, only their addresses, which give the fake module, client and target
// distinct non-null handles.
HostVigem g_state;
int g_module_token, g_client_token, g_target_token;

void record(const char* what) { g_state.calls.emplace_back(what); }

// Each fake entry point appends its export name to calls before acting, so a test can check the
// exact order of calls; the handle returned depends only on the failure flags in g_state.
void* fake_alloc() {
  record("vigem_alloc");
  return g_state.alloc_fails ? nullptr : &g_client_token;
}
void fake_free(void*) { record("vigem_free"); }
uint32_t fake_connect(void*) {
  record("vigem_connect");
  return g_state.connect_status;
}
void fake_disconnect(void*) { record("vigem_disconnect"); }
void* fake_target_alloc() {
  record("vigem_target_x360_alloc");
  return g_state.target_alloc_fails ? nullptr : &g_target_token;
}
void fake_target_free(void*) { record("vigem_target_free"); }
uint32_t fake_target_add(void*, void*) {
  record("vigem_target_add");
  return g_state.add_status;
}
uint32_t fake_target_remove(void*, void*) {
  record("vigem_target_remove");
  return kVigemSuccess;
}
// The report is stored whatever update_status says, so reports counts every attempted submit,
// including failed ones.
uint32_t fake_update(void*, void*, X360Report report) {
  record("vigem_target_x360_update");
  g_state.reports.push_back(report);
  return g_state.update_status;
}

// Every fake is cast to the common VigemProc type, so a caller must cast back to the matching
// signature before calling it.
const std::map<std::string, VigemProc> kExports = {
    {"vigem_alloc", reinterpret_cast<VigemProc>(&fake_alloc)},
    {"vigem_free", reinterpret_cast<VigemProc>(&fake_free)},
    {"vigem_connect", reinterpret_cast<VigemProc>(&fake_connect)},
    {"vigem_disconnect", reinterpret_cast<VigemProc>(&fake_disconnect)},
    {"vigem_target_x360_alloc", reinterpret_cast<VigemProc>(&fake_target_alloc)},
    {"vigem_target_free", reinterpret_cast<VigemProc>(&fake_target_free)},
    {"vigem_target_add", reinterpret_cast<VigemProc>(&fake_target_add)},
    {"vigem_target_remove", reinterpret_cast<VigemProc>(&fake_target_remove)},
    {"vigem_target_x360_update", reinterpret_cast<VigemProc>(&fake_update)},
};

}  // namespace

HostVigem& host_vigem() { return g_state; }
void host_vigem_reset() { g_state = HostVigem{}; }

// Only LOCALAPPDATA is known; any other name reads as empty, the same as an unset variable.
WideString read_env_var(WideView name) {
  return name == u"LOCALAPPDATA" ? g_state.local_app_data : WideString();
}
WideString exe_directory() { return g_state.exe_dir; }
WideString system_directory() { return g_state.system_dir; }
bool is_regular_file(const WideString& path) { return g_state.files.count(path) != 0; }

// Drive-absolute ("X:\\...") and UNC paths stay; any other is taken as
// relative to the working folder. No "." or ".." is folded.
WideString full_path(const WideString& path) {
  if (path.empty()) return {};
  // u"C:\\x" and u"C:/x" count as drive-absolute, but u"C:x" does not (path[2] is 'x') and becomes
  // u"C:\\work\\C:x" with the default working_dir; rfind at position 0 is a prefix test for a
  // leading double backslash.
  const bool drive_absolute = path.size() > 2 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
  if (drive_absolute || path.rfind(u"\\\\", 0) == 0) return path;
  return g_state.working_dir + u"\\" + path;
}

std::vector<WideString> list_matching_directories(const WideString& pattern) {
  const auto it = g_state.listings.find(pattern);
  return it == g_state.listings.end() ? std::vector<WideString>{} : it->second;
}

// The load is recorded even when it fails; a path loads only when it equals an entry of loadable
// exactly, with no case folding and no search.
void* platform_load_library(const WideString& path) {
  g_state.calls.push_back("load " + utf16_to_utf8(path));
  return g_state.loadable.count(path) ? &g_module_token : nullptr;
}

// A name resolves only against the fake module's own token and only when absent from
// missing_exports, so a test can drop a single entry point while the other eight still resolve.
VigemProc platform_library_symbol(void* module, const char* name) {
  if (module != &g_module_token || g_state.missing_exports.count(name)) return nullptr;
  const auto it = kExports.find(name);
  return it == kExports.end() ? nullptr : it->second;
}

void platform_free_library(void*) { record("free_library"); }
