#pragma once
// A main form opened on a small project in a temporary directory, as the display, legend and
// results tests drive it.

#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "forms/main_form.h"
#include "project_fixture.h"
#include "toolkit/scripted_prompter.h"

namespace rillview::testing {

class FormFixture : public ::testing::Test {
 protected:
  // A new main form on the project in dir, laid out for the screen class; its option frames are
  // answered with OK and the prompter starts empty.
  void openForm(std::int16_t screen_class) {
    form.reset();
    state = ViewerState();
    state.screen_class = screen_class;
    state.raster.work_dir = dir.toStdString() + "/";
    form = std::make_unique<MainForm>(state, prompter);
    form->Form_Load();
    ASSERT_EQ(state.load_failed, 0);
    form->show();
    form->setOptionFramesAnswered(true);
    prompter.clear();
  }
  QString file(const char* name) const { return dir + "/" + name; }
  // Plots the raster of the project as the Plot button does.
  void plot(const char* name) {
    form->txtFilename->setText(file(name));
    form->cmdPlot->click();
  }
  QColor at(int x, int y) const { return form->picTemp->pixelAt(x, y); }

  QTemporaryDir tmp;
  QString dir;
  ViewerState state;
  ScriptedPrompter prompter;
  std::unique_ptr<MainForm> form;
};

}  // namespace rillview::testing
