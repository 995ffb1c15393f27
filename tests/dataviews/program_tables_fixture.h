// A fresh database on each engine holding the program's tables, with the
// module's data-view definitions registered.
#pragma once

#include <gtest/gtest.h>

#include "dataviews/dataviews.h"
#include "host/frame/schema.h"
#include "support/databases.h"

namespace dataviews_test {

class ProgramTablesTest : public fa_test::DatabaseTest {
 protected:
  void SetUp() override {
    fa_test::DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dataviews::register_all();
    ASSERT_EQ(host::create_schema(sqlca()), 0) << sqlca().SQLErrText;
  }
};

}  // namespace dataviews_test
