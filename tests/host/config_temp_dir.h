// A private folder per test for configuration files, with explicit
// last-write times so that "changed" does not depend on file-system timing.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/wide_text.h"

class ConfigTempDir {
 public:
  explicit ConfigTempDir(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ConfigTempDir() { std::filesystem::remove_all(dir_); }
  ConfigTempDir(const ConfigTempDir&) = delete;
  ConfigTempDir& operator=(const ConfigTempDir&) = delete;

  std::string path(const std::string& file) const { return (dir_ / file).string(); }
  WideString wpath(const std::string& file) const { return utf8_to_utf16(path(file)); }

  // Writes the file and sets its last-write time to base + seconds.
  void write(const std::string& file, const std::string& bytes, int seconds) const {
    std::ofstream(path(file), std::ios::binary) << bytes;
    std::filesystem::last_write_time(path(file), base_ + std::chrono::seconds(seconds));
  }
  void remove(const std::string& file) const { std::filesystem::remove(path(file)); }

 private:
  std::filesystem::path dir_;
  std::filesystem::file_time_type base_ = std::filesystem::file_time_type::clock::now();
};
