// Test programs with windows need a QApplication; they run on the offscreen
// platform unless told otherwise, so that no display is needed, and in the
// language of the locale they are given, as the programs do.
#include <gtest/gtest.h>

#include <QApplication>

#include "console/translations.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  volmar::InstallTranslations(application);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
