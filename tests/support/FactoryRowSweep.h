// A test over every row of the factory table, each on its own copy of the sample library,
// scanned: a row the plain device serves is skipped. Rows are named by their header file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/DeviceFactory.h"
#include "tests/support/LibraryFixture.h"

class FactoryRowSweep : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!FactoryRowHasClass(GetParam())) GTEST_SKIP() << "served by the plain device";
    header = FactoryHeaderName(GetParam());
    lib.CopySampleLibrary();
    ASSERT_TRUE(lib.Scan().empty());
  }

  LibraryFixture lib;
  std::string header;  // the row's register header, as the library names it
};

// A row's test name: its header file's name without the extension.
inline std::string FactoryRowName(const ::testing::TestParamInfo<int>& info) {
  std::string name = FactoryHeaderName(info.param);
  return name.substr(0, name.find('.'));
}

// Instantiates `suite` (derived from FactoryRowSweep) over every row of the factory table.
#define INSTANTIATE_FACTORY_ROWS(suite) \
  INSTANTIATE_TEST_SUITE_P(FactoryRows, suite, ::testing::Range(0, FactoryRowCount()), FactoryRowName)
