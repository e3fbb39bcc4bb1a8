// Test control of the host's file-reading stand-in.
#pragma once

#include <string>

// While set, reading the file fails as a file locked against reading does on
// Windows (its attributes can still be queried).
void host_set_unreadable(const std::string& path, bool unreadable);
