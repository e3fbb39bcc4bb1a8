// The USB hub I/O control records, byte for byte as the hub driver fills
// them (1-byte packing, little-endian), and what the hub query reads out of
// them. No windows.h: the host tests feed these parsers captured buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace usbioctl {

constexpr uint32_t IOCTL_USB_GET_NODE_INFORMATION = 0x220408;
constexpr uint32_t IOCTL_USB_GET_NODE_CONNECTION_INFORMATION = 0x22040C;
constexpr uint32_t IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME = 0x220420;
constexpr uint32_t IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX = 0x220448;
constexpr uint32_t IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX_V2 = 0x22045C;

constexpr uint32_t UsbHub = 0;  // USB_HUB_NODE
constexpr uint8_t SpeedLow = 0, SpeedFull = 1, SpeedHigh = 2, SpeedSuper = 3, SpeedSuperPlus = 4;
constexpr uint8_t SpeedUnknown = 255;
constexpr uint32_t ProtocolsUsb110_200_300 = 7;
constexpr uint32_t FlagSuperSpeedOrHigher = 1;
constexpr uint32_t FlagSuperSpeedPlusOrHigher = 4;
constexpr size_t MaxPipes = 30;  // pipe entries the connection buffer has room for
constexpr size_t DriverKeyBufferSize = 520;

#pragma pack(push, 1)
struct USB_HUB_DESCRIPTOR {
  uint8_t bDescriptorLength;
  uint8_t bDescriptorType;
  uint8_t bNumberOfPorts;
  uint16_t wHubCharacteristics;
  uint8_t bPowerOnToPowerGood;
  uint8_t bHubControlCurrent;
  uint8_t bRemoveAndPowerMask[64];
};
static_assert(sizeof(USB_HUB_DESCRIPTOR) == 71);

struct USB_NODE_INFORMATION {
  uint32_t NodeType;                // 0: hub
  USB_HUB_DESCRIPTOR HubDescriptor; // offset 4
  uint8_t HubIsBusPowered;          // offset 75
};
static_assert(sizeof(USB_NODE_INFORMATION) == 76);

struct USB_NODE_CONNECTION_DRIVERKEY_NAME {
  uint32_t ConnectionIndex;
  uint32_t ActualLength;     // bytes of the whole record the name needs
  uint16_t DriverKeyName[1]; // UTF-16, NUL-terminated when it fits
};
static_assert(sizeof(USB_NODE_CONNECTION_DRIVERKEY_NAME) == 10);

struct USB_ENDPOINT_DESCRIPTOR {
  uint8_t bLength;
  uint8_t bDescriptorType;
  uint8_t bEndpointAddress;
  uint8_t bmAttributes;  // low two bits: transfer type, 3 = interrupt
  uint16_t wMaxPacketSize;
  uint8_t bInterval;
};
static_assert(sizeof(USB_ENDPOINT_DESCRIPTOR) == 7);

struct USB_PIPE_INFO {
  USB_ENDPOINT_DESCRIPTOR EndpointDescriptor;
  uint32_t ScheduleOffset;
};
static_assert(sizeof(USB_PIPE_INFO) == 11);

struct USB_DEVICE_DESCRIPTOR {
  uint8_t bLength, bDescriptorType;
  uint16_t bcdUSB;
  uint8_t bDeviceClass, bDeviceSubClass, bDeviceProtocol, bMaxPacketSize0;
  uint16_t idVendor, idProduct, bcdDevice;
  uint8_t iManufacturer, iProduct, iSerialNumber, bNumConfigurations;
};
static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == 18);

// The fixed part of USB_NODE_CONNECTION_INFORMATION_EX; the older
// USB_NODE_CONNECTION_INFORMATION has its LowSpeed byte where Speed is.
struct USB_NODE_CONNECTION_INFORMATION_EX {
  uint32_t ConnectionIndex;               // 0
  USB_DEVICE_DESCRIPTOR DeviceDescriptor; // 4
  uint8_t CurrentConfigurationValue;      // 22
  uint8_t Speed;                          // 23 (LowSpeed in the older record)
  uint8_t DeviceIsHub;                    // 24
  uint16_t DeviceAddress;                 // 25
  uint32_t NumberOfOpenPipes;             // 27
  uint32_t ConnectionStatus;              // 31
};
static_assert(sizeof(USB_NODE_CONNECTION_INFORMATION_EX) == 35);

struct USB_NODE_CONNECTION_INFORMATION_EX_V2 {
  uint32_t ConnectionIndex;
  uint32_t Length;
  uint32_t SupportedUsbProtocols;
  uint32_t Flags;
};
static_assert(sizeof(USB_NODE_CONNECTION_INFORMATION_EX_V2) == 16);
#pragma pack(pop)

constexpr size_t ConnectionBufferSize = sizeof(USB_NODE_CONNECTION_INFORMATION_EX) + MaxPipes * sizeof(USB_PIPE_INFO);
static_assert(ConnectionBufferSize == 365);

}  // namespace usbioctl

// What one connection record tells about the device's interrupt endpoints.
struct THubPipeSummary {
  bool HasInterrupt = false;
  uint8_t MinInterval = 0;  // smallest non-zero bInterval, 0 when none
  uint8_t MaxInterval = 0;
};

// Walks the pipe list of a connection buffer (NumberOfOpenPipes entries, never
// more than the buffer holds). `size` is the buffer's length.
THubPipeSummary SummarizePipes(const uint8_t* buffer, size_t size);

// The speed code that the version 2 flags give, else the _EX record's speed.
uint8_t SpeedFromV2Flags(uint8_t exSpeed, uint32_t flags);

// The older record's LowSpeed byte as a speed code (high speed cannot be told).
inline uint8_t SpeedFromLowSpeedFlag(uint8_t lowSpeed) {
  return lowSpeed == 0 ? usbioctl::SpeedFull : usbioctl::SpeedLow;
}

// The driver key name of a USB_NODE_CONNECTION_DRIVERKEY_NAME record of
// `size` bytes, as 8-bit text: ends at the first NUL or at the record's end,
// whichever comes first, so an unterminated name never reads past the buffer.
std::string DriverKeyFromRecord(const uint8_t* buffer, size_t size);

// The port count of a USB_NODE_INFORMATION buffer, 0 when it is not a hub.
unsigned HubPortCount(const uint8_t* buffer, size_t size);
