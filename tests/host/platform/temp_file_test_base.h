// A test fixture with a fresh folder of real files and a tick that stands
// still at `start_tick` until the test moves it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/wide_text.h"
#include "platform/host_clock.h"

class TempFileTest : public ::testing::Test {
 protected:
  TempFileTest(const char* file_name, uint64_t start_tick) : name_(file_name), start_tick_(start_tick) {}
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    file_ = dir_ / name_;
    host_set_tick_ms(start_tick_);
  }
  void TearDown() override {
    host_use_real_tick();
    std::filesystem::remove_all(dir_);
  }
  WideString path() const { return utf8_to_utf16(file_.string()); }
  std::string read() const {
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir_, file_;

 private:
  const char* name_;
  uint64_t start_tick_;
};
