#pragma once
// One QGuiApplication for a GoogleTest executable of drawing tests (fonts and painting need it;
// no widgets). Include in exactly one file of each test executable.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

namespace rillview::testing {

class GuiAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "rillview_display_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};

inline ::testing::Environment* const kGuiApp =
    ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment);

}  // namespace rillview::testing
