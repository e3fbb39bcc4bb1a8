// Reads a file's FileVersion from its bytes: the version resource out of a PE
// image, and the FileVersion string of its first translation out of a
// VS_VERSIONINFO block. Both take untrusted bytes and stay inside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The RT_VERSION resource with id 1 (first language) of a PE file image as
// raw bytes; empty when the image has none or is malformed.
std::string FindVersionResource(const uint8_t* image, size_t size);

// The FileVersion text (UTF-16) of the block's first translation; empty when
// the block, its translation entry or the string is missing or malformed. A
// translation value shorter than one entry (4 bytes) counts as missing.
std::u16string QueryFileVersion(const uint8_t* block, size_t size);
