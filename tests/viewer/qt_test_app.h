#pragma once
// One QApplication for a GoogleTest executable of window tests, created
// before the first test and kept to the end. Include in exactly one file of
// each test executable.

#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <memory>

namespace rillview::testing {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "rillview_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kQtApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace rillview::testing
