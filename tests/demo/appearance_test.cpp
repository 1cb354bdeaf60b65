// Both windows under any style and scale: every control takes its colours
// from the style (only the simulated display and its lamps keep their own),
// and every caption fits its control. The suite also runs these at 200 %
// (QT_SCALE_FACTOR=2).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <string>
#include <vector>

#include "demo/terminal_window.h"
#include "tests/support/console_fixture.h"

namespace volmar::testing {
namespace {

// A dark palette as a dark desktop theme hands it to every program.
QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x30));
  dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
  dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
  dark.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x40));
  dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
  dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

class AppearanceTest : public ConsoleTest {
 protected:
  AppearanceTest()
      : saved_style_(QApplication::style()->name()), saved_palette_(QApplication::palette()) {
    terminal_window.show();
  }
  ~AppearanceTest() override {
    QApplication::setStyle(saved_style_);
    QApplication::setPalette(saved_palette_);
  }

  // Every widget of both windows, the windows too, but for those that draw
  // the simulated terminal's own hardware: its display and output lamps.
  std::vector<QWidget*> StyledWidgets() {
    std::vector<QWidget*> widgets{&form, &terminal_window};
    for (QWidget* window :
         {static_cast<QWidget*>(&form), static_cast<QWidget*>(&terminal_window)}) {
      for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget == terminal_window.output1_lamp || widget == terminal_window.output2_lamp)
          continue;
        const QWidget* display = terminal_window.findChild<QWidget*>(QStringLiteral("display"));
        if (widget == display || display->isAncestorOf(widget)) continue;
        widgets.push_back(widget);
      }
    }
    return widgets;
  }

  static std::string Name(const QWidget* widget) {
    return widget->metaObject()->className() + std::string(" ") +
           widget->objectName().toStdString();
  }

  QString saved_style_;
  QPalette saved_palette_;
  TerminalWindow terminal_window{[this](const LineChange& change) { change(line, time.NowUs()); }};
};

TEST_F(AppearanceTest, UnderADarkStyleEveryControlTakesTheStylesColours) {
  QApplication::setStyle(QStringLiteral("Fusion"));
  const QPalette dark = DarkPalette();
  QApplication::setPalette(dark);
  // The change reaches the widgets as posted events.
  QCoreApplication::sendPostedEvents();
  terminal_window.Refresh();

  const std::vector<QWidget*> widgets = StyledWidgets();
  ASSERT_GT(widgets.size(), 100u);
  for (const QWidget* widget : widgets) {
    SCOPED_TRACE(Name(widget));
    EXPECT_TRUE(widget->styleSheet().isEmpty());
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base,
                                     QPalette::Text, QPalette::Button, QPalette::ButtonText}) {
      EXPECT_EQ(widget->palette().color(role), dark.color(role)) << role;
    }
  }
}

TEST_F(AppearanceTest, EveryCaptionFitsItsControl) {
  for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&terminal_window)}) {
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      SCOPED_TRACE(Name(label));
      if (label->text().isEmpty()) continue;
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      SCOPED_TRACE(Name(button));
      if (qobject_cast<const QCheckBox*>(button) != nullptr) {
        EXPECT_GE(button->width(), button->sizeHint().width());
      } else {
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
      }
    }
  }
}

}  // namespace
}  // namespace volmar::testing
