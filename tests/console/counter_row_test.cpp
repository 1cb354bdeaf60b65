// The PS, TPS and HPS counters of the monitoring cycle stay readable as they
// grow: each label keeps its designed place until its left neighbour needs
// the room, and no label ever covers another.
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "tests/support/console_fixture.h"

namespace volmar::testing {
namespace {

class CounterRowTest : public ConsoleTest {
 protected:
  CounterRowTest() {
    Kosulla();
    form.ui.sioqtn->setChecked(true);
  }

  // The row left to right, captions and counters.
  std::vector<QLabel*> Row() const {
    std::vector<QLabel*> row;
    for (const char* name : {"Label18", "vps", "Label16", "vtps", "Label17", "vhps"})
      row.push_back(form.findChild<QLabel*>(QString::fromLatin1(name)));
    return row;
  }

  // One monitoring cycle that leaves the labels at `shown` (its two polls
  // count once each in PS and TPS before the labels are written).
  void CycleShowing(volmar::LinkCounters shown) {
    form.link().LinkCounters = {shown.PS - 2, shown.TPS - 2, shown.HPS};
    Tick(form.ui.Timer1);
  }

  // Where each label's text ends: its left edge plus the text's width.
  static int TextRight(const QLabel* label) {
    return label->x() + label->fontMetrics().horizontalAdvance(label->text());
  }
};

TEST_F(CounterRowTest, SmallCountersStayAtTheDesignedPlaces) {
  CycleShowing({12, 12, 0});
  std::vector<int> lefts;
  for (const QLabel* label : Row()) lefts.push_back(label->x());
  EXPECT_EQ(lefts, (std::vector<int>{129, 151, 183, 212, 248, 279}));
  for (const QLabel* label : Row()) EXPECT_EQ(label->y(), 17);
}

TEST_F(CounterRowTest, NoLabelCoversAnotherUpToTenDigits) {
  struct Case {
    volmar::LinkCounters shown;
    const char* ps;
    const char* tps;
    const char* hps;
  };
  const Case cases[] = {
      {{12345, 12345, 99999}, "12345", "12345", "99999"},
      {{12345678, 23456789, 10000000}, "12345678", "23456789", "10000000"},
      {{1234567890, 2147483647, 1999999999}, "1234567890", "2147483647", "1999999999"},
      // PS wraps after 2^31 exchanges: eleven characters with the sign.
      {{-2147483647, -2147483647, 0}, "-2147483647", "-2147483647", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ps);
    CycleShowing(c.shown);
    EXPECT_EQ(form.ui.vps->text(), c.ps);
    EXPECT_EQ(form.ui.vtps->text(), c.tps);
    EXPECT_EQ(form.ui.vhps->text(), c.hps);
    const std::vector<QLabel*> row = Row();
    for (size_t i = 0; i < row.size(); ++i) {
      SCOPED_TRACE(row[i]->objectName().toStdString());
      // The whole text fits the label, and the label ends before the next begins.
      EXPECT_GE(row[i]->width(), row[i]->fontMetrics().horizontalAdvance(row[i]->text()));
      if (i + 1 < row.size()) {
        EXPECT_LT(TextRight(row[i]), row[i + 1]->x());
        EXPECT_LE(row[i]->geometry().right(), row[i + 1]->x());
      }
      // Inside the panel.
      EXPECT_LE(row[i]->geometry().right(), form.ui.kontrol->width());
    }
  }
}

TEST_F(CounterRowTest, LabelsReturnToTheirPlacesAfterTemizle) {
  CycleShowing({1234567890, 1234567890, 1234567890});
  EXPECT_GT(form.ui.vhps->x(), 279);
  form.ui.temiz->click();
  Tick(form.ui.Timer1);
  EXPECT_EQ(form.ui.vps->text(), "2");
  std::vector<int> lefts;
  for (const QLabel* label : Row()) lefts.push_back(label->x());
  EXPECT_EQ(lefts, (std::vector<int>{129, 151, 183, 212, 248, 279}));
}

}  // namespace
}  // namespace volmar::testing
