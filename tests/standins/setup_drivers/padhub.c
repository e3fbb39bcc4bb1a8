/* Stand-in USB hub: a control device \\.\PadfeedHub that answers the hub I/O
 * controls of Setup's hub query from values under
 * HKLM\Software\PadfeedStandins\Hub, written by the test:
 *   Link             SZ      name of the device's link in \DosDevices, read at
 *                            start (default PadfeedHub): the path that the
 *                            hub's device interface opens
 *   Ports            DWORD   port count (node information)
 *   NotHub           DWORD   1: node type 1 instead of a hub
 *   NoEx             DWORD   1: the _EX control fails (older systems)
 *   Port<n>.DriverKey   SZ      driver key name of the device on port n
 *   Port<n>.Connection  BINARY  USB_NODE_CONNECTION_INFORMATION_EX bytes
 *   Port<n>.V2Flags     DWORD   version 2 flags; absent: the V2 control fails
 */
#include <ntddk.h>

/* Each control code is compared with IoControlCode in DispatchControl and selects one handler
   below. */
#define HUB_NODE_INFORMATION 0x220408
#define HUB_CONNECTION_INFORMATION 0x22040C
#define HUB_DRIVERKEY_NAME 0x220420
#define HUB_CONNECTION_INFORMATION_EX 0x220448
#define HUB_CONNECTION_INFORMATION_EX_V2 0x22045C

static const WCHAR ConfigKey[] = L"\\Registry\\Machine\\Software\\PadfeedStandins\\Hub";

/* Opens the key on every call and queries into a static 1024-byte buffer. It copies
   min(DataLength, room) bytes to out. It returns that count, or (ULONG)-1 when the key or value is
   missing or the value is too large for the buffer. A zero-length value returns 0, not -1. */
static ULONG ReadConfig(const WCHAR* name, void* out, ULONG room, ULONG* type) {
  UNICODE_STRING keyName, valueName;
  OBJECT_ATTRIBUTES attributes;
  HANDLE key;
  static UCHAR buffer[1024];
  KEY_VALUE_PARTIAL_INFORMATION* info = (KEY_VALUE_PARTIAL_INFORMATION*)buffer;
  ULONG length = 0, copied = 0;
  RtlInitUnicodeString(&keyName, ConfigKey);
  RtlInitUnicodeString(&valueName, name);
  InitializeObjectAttributes(&attributes, &keyName, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, NULL, NULL);
  if (!NT_SUCCESS(ZwOpenKey(&key, KEY_READ, &attributes))) return (ULONG)-1;
  if (NT_SUCCESS(ZwQueryValueKey(key, &valueName, KeyValuePartialInformation, info, sizeof buffer, &length))) {
    copied = info->DataLength < room ? info->DataLength : room;
    RtlCopyMemory(out, info->Data, copied);
    if (type) *type = info->Type;
  } else {
    copied = (ULONG)-1;
  }
  ZwClose(key);
  return copied;
}

/* The value is used only when exactly 4 bytes are copied, and its registry type is not checked. A
   2-byte value gives the fallback. An 8-byte value is accepted as its first 4 bytes. */
static ULONG ConfigDword(const WCHAR* name, ULONG fallback) {
  ULONG value = 0;
  return ReadConfig(name, &value, sizeof value, NULL) == sizeof value ? value : fallback;
}

/* "Port<n>.<suffix>" for ports 1..99. */
static void PortValueName(WCHAR* out, ULONG port, const WCHAR* suffix) {
  /* Port 7 with "Connection" gives "Port7.Connection". Port 123 keeps only its last two digits and
     gives "Port23". The longest name, "Port99.Connection" plus its terminator, fits the callers'
     32-character buffers. */
  int i = 0;
  out[i++] = L'P'; out[i++] = L'o'; out[i++] = L'r'; out[i++] = L't';
  if (port >= 10) out[i++] = (WCHAR)(L'0' + port / 10 % 10);
  out[i++] = (WCHAR)(L'0' + port % 10);
  out[i++] = L'.';
  while (*suffix) out[i++] = *suffix++;
  out[i] = 0;
}

/* Writes a fixed 76-byte reply and never reads the input. Byte 6 takes the port count cut to one
   byte, so Ports 300 reads as 44. */
static NTSTATUS NodeInformation(UCHAR* buffer, ULONG outLength, ULONG_PTR* info) {
  if (outLength < 76) return STATUS_BUFFER_TOO_SMALL;
  RtlZeroMemory(buffer, 76);
  *(ULONG*)buffer = ConfigDword(L"NotHub", 0) ? 1 : 0;
  buffer[4] = 71;
  buffer[5] = 0x29;
  buffer[6] = (UCHAR)ConfigDword(L"Ports", 0);
  *info = 76;
  return STATUS_SUCCESS;
}

/* The buffer holds the port on entry. That first ULONG is left in place, ActualLength goes at
   offset 4 and the name at offset 8. The key buffer keeps its last character zero. For "abc"
   stored with its terminator (8 bytes), stripping trailing zeros leaves 6, so ActualLength is
   8+6+2=16. With outLength 10, only 10 bytes are returned and the call still succeeds, so the
   caller can retry with 16. */
static NTSTATUS DriverKeyName(UCHAR* buffer, ULONG inLength, ULONG outLength, ULONG_PTR* info) {
  WCHAR name[32], key[300];
  ULONG port, bytes, actual, copy;
  if (inLength < 10 || outLength < 10) return STATUS_BUFFER_TOO_SMALL;
  port = *(ULONG*)buffer;
  PortValueName(name, port, L"DriverKey");
  RtlZeroMemory(key, sizeof key);
  bytes = ReadConfig(name, key, sizeof key - sizeof(WCHAR), NULL);
  if (bytes == (ULONG)-1) return STATUS_NO_SUCH_DEVICE;
  while (bytes >= 2 && key[bytes / 2 - 1] == 0) bytes -= 2;
  actual = 8 + bytes + 2;
  ((ULONG*)buffer)[1] = actual;
  copy = actual < outLength ? actual : outLength;
  RtlCopyMemory(buffer + 8, key, copy - 8);
  *info = copy;
  return STATUS_SUCCESS;
}

/* Both controls read the same stored _EX bytes. The buffer is zeroed to outLength first, so bytes
   past the stored value read 0. The requested port then overwrites offset 0. Information is the
   stored size, not outLength. NoEx fails only the _EX control. */
static NTSTATUS ConnectionInformation(UCHAR* buffer, ULONG inLength, ULONG outLength, BOOLEAN older,
                                      ULONG_PTR* info) {
  WCHAR name[32];
  ULONG port, got;
  if (inLength < 35 || outLength < 35) return STATUS_BUFFER_TOO_SMALL;
  if (!older && ConfigDword(L"NoEx", 0)) return STATUS_INVALID_DEVICE_REQUEST;
  port = *(ULONG*)buffer;
  PortValueName(name, port, L"Connection");
  RtlZeroMemory(buffer, outLength);
  got = ReadConfig(name, buffer, outLength, NULL);
  if (got == (ULONG)-1) return STATUS_NO_SUCH_DEVICE;
  *(ULONG*)buffer = port;
  /* A Speed byte of 0 becomes 1, and 1 or 2 becomes 0. */
  if (older) buffer[23] = buffer[23] == 0; /* LowSpeed where the _EX record has Speed */
  *info = got;
  return STATUS_SUCCESS;
}

/* Only the ULONG at offset 12 is set. The other 12 bytes keep what the caller sent. A missing
   V2Flags value fails the control. */
static NTSTATUS ConnectionV2(UCHAR* buffer, ULONG inLength, ULONG outLength, ULONG_PTR* info) {
  WCHAR name[32];
  ULONG flags = 0;
  if (inLength < 16 || outLength < 16) return STATUS_BUFFER_TOO_SMALL;
  PortValueName(name, *(ULONG*)buffer, L"V2Flags");
  if (ReadConfig(name, &flags, sizeof flags, NULL) != sizeof flags) return STATUS_INVALID_DEVICE_REQUEST;
  ((ULONG*)buffer)[3] = flags;
  *info = 16;
  return STATUS_SUCCESS;
}

/* Handlers use SystemBuffer as both input and output, so each one reads the port before
   overwriting the buffer. Unknown codes complete with STATUS_INVALID_DEVICE_REQUEST. */
static NTSTATUS NTAPI DispatchControl(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  UCHAR* buffer = (UCHAR*)irp->AssociatedIrp.SystemBuffer;
  ULONG in = stack->Parameters.DeviceIoControl.InputBufferLength;
  ULONG out = stack->Parameters.DeviceIoControl.OutputBufferLength;
  ULONG_PTR info = 0;
  NTSTATUS status = STATUS_INVALID_DEVICE_REQUEST;
  (void)device;
  switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case HUB_NODE_INFORMATION: status = NodeInformation(buffer, out, &info); break;
    case HUB_DRIVERKEY_NAME: status = DriverKeyName(buffer, in, out, &info); break;
    case HUB_CONNECTION_INFORMATION_EX: status = ConnectionInformation(buffer, in, out, FALSE, &info); break;
    case HUB_CONNECTION_INFORMATION: status = ConnectionInformation(buffer, in, out, TRUE, &info); break;
    case HUB_CONNECTION_INFORMATION_EX_V2: status = ConnectionV2(buffer, in, out, &info); break;
    default: break;
  }
  irp->IoStatus.Status = status;
  /* On failure Information is 0, so nothing a handler wrote to the buffer is returned. */
  irp->IoStatus.Information = NT_SUCCESS(status) ? info : 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

/* Open and close always succeed and keep no per-handle state. */
static NTSTATUS NTAPI DispatchOpenClose(PDEVICE_OBJECT device, PIRP irp) {
  (void)device;
  irp->IoStatus.Status = STATUS_SUCCESS;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return STATUS_SUCCESS;
}

/* Both names are global so Unload can delete the link. LinkName points into LinkBuffer, which must
   outlive the link. */
static UNICODE_STRING DeviceName, LinkName;
static WCHAR LinkBuffer[300];

/* The Link value is appended after "\DosDevices\", so "PadA" gives "\DosDevices\PadA". room leaves
   the last character zero, so the name is always terminated. A missing or empty value falls back
   to PadfeedHub. */
static void ReadLinkName(void) {
  static const WCHAR prefix[] = L"\\DosDevices\\";
  const ULONG prefixUnits = sizeof prefix / sizeof(WCHAR) - 1;
  WCHAR* name = LinkBuffer + prefixUnits;
  const ULONG room = (ULONG)(sizeof LinkBuffer - (prefixUnits + 1) * sizeof(WCHAR));
  RtlZeroMemory(LinkBuffer, sizeof LinkBuffer);
  RtlCopyMemory(LinkBuffer, prefix, prefixUnits * sizeof(WCHAR));
  if (ReadConfig(L"Link", name, room, NULL) == (ULONG)-1 || name[0] == 0)
    RtlCopyMemory(name, L"PadfeedHub", sizeof L"PadfeedHub");
  RtlInitUnicodeString(&LinkName, LinkBuffer);
}

static void NTAPI Unload(PDRIVER_OBJECT driver) {
  IoDeleteSymbolicLink(&LinkName);
  if (driver->DeviceObject) IoDeleteDevice(driver->DeviceObject);
}

/* The link name is read once, at load, so a new Link value takes effect only after a reload. If
   the link cannot be made, the device is deleted. Dispatch routines are set only after both steps
   succeed. */
NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  PDEVICE_OBJECT device = NULL;
  NTSTATUS status;
  (void)registryPath;
  RtlInitUnicodeString(&DeviceName, L"\\Device\\PadfeedHub");
  ReadLinkName();
  status = IoCreateDevice(driver, 0, &DeviceName, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;
  status = IoCreateSymbolicLink(&LinkName, &DeviceName);
  if (!NT_SUCCESS(status)) {
    IoDeleteDevice(device);
    return status;
  }
  driver->MajorFunction[IRP_MJ_CREATE] = DispatchOpenClose;
  driver->MajorFunction[IRP_MJ_CLOSE] = DispatchOpenClose;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchControl;
  driver->DriverUnload = Unload;
  return STATUS_SUCCESS;
}
