// The window as designed: every control's caption, panel, position and size,
// and every menu item's caption and place, written out here from the design
// rather than read back from the code that builds the window.
#include <QAbstractButton>
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionButton>

#include "tests/support/console_fixture.h"

namespace volmar::testing {
namespace {

// "" as the panel: the window's own client area.
struct ControlRow {
  // The widget's object name, by which the test looks it up in the whole form. It must be unique
  // there, or the lookup may return another widget.
  const char* name;
  // Object name of the direct parent. A control nested one level deeper would fail even if it
  // appeared at the right place.
  const char* panel;
  // Compared byte for byte with the widget's text as UTF-8, so captions such as "TUŞ" and "VERİ"
  // need this file kept in UTF-8.
  const char* caption;  // nullptr: a field, whose contents other tests pin
  // Measured from the panel's top left corner, not the window's: ResetCNTR at 120, 24 inside
  // DINOUT at 8, 56 lies at 128, 80 of the client area.
  int left, top;
  int width, height;  // 0 x 0: a label, which sizes itself to its caption
};

// clang-format off
const ControlRow kControls[] = {
    // Header row.
    {"adres",        "", nullptr, 8, 6, 41, 22},
    {"STATUS",       "", nullptr, 128, 8, 89, 21},
    {"ProgressBar1", "", nullptr, 8, 32, 249, 9},
    {"Motor",        "", nullptr, 224, 8, 33, 21},
    {"Label11",      "", "QTN", 55, 11, 0, 0},
    {"Label1",       "", "Status", 93, 11, 0, 0},
    {"Label7",       "", "DM", 264, 12, 0, 0},
    {"Label14",      "", "TAVIK OTOMASYON ve YAZILIM A.S.", 344, 12, 0, 0},
    // Panels.
    {"DINOUT",    "", nullptr, 8, 56, 273, 153},
    {"Memory",    "", nullptr, 296, 56, 273, 153},
    {"veritip",   "", nullptr, 296, 216, 273, 153},
    {"Parametre", "", nullptr, 8, 216, 273, 153},
    {"kontrol",   "", nullptr, 8, 392, 561, 97},
    // DINOUT.
    {"ResetCNTR", "DINOUT", "Set", 120, 24, 81, 25},
    {"vdin",      "DINOUT", nullptr, 8, 24, 65, 21},
    {"vctr0",     "DINOUT", nullptr, 8, 56, 65, 21},
    {"vctr1",     "DINOUT", nullptr, 8, 88, 65, 21},
    {"venc",      "DINOUT", nullptr, 8, 120, 65, 21},
    {"vsctr0",    "DINOUT", nullptr, 120, 56, 81, 22},
    {"vsctr1",    "DINOUT", nullptr, 120, 88, 81, 22},
    {"vsenc",     "DINOUT", nullptr, 120, 120, 81, 22},
    {"dout1",     "DINOUT", "DOUT1", 208, 88, 57, 25},
    {"dout2",     "DINOUT", "DOUT2", 208, 120, 57, 25},
    {"DOUTEN",    "DINOUT", "DOUTE", 208, 64, 65, 17},
    {"Label20",   "DINOUT", "DIN", 84, 29, 0, 0},
    {"Label21",   "DINOUT", "CTR0", 82, 60, 0, 0},
    {"Label22",   "DINOUT", "CTR1", 82, 93, 0, 0},
    {"Label23",   "DINOUT", "ENC", 82, 124, 0, 0},
    // Memory.
    {"nvram",    "Memory", nullptr, 64, 10, 105, 21},
    {"nvramoku", "Memory", "OKU", 176, 8, 41, 25},
    {"nvramyaz", "Memory", "YAZ", 224, 8, 41, 25},
    {"eepprint", "Memory", "PRINT", 200, 64, 41, 25},
    {"badres",   "Memory", nullptr, 64, 64, 49, 22},
    {"buzunluk", "Memory", nullptr, 120, 64, 49, 22},
    {"Sat",      "Memory", nullptr, 64, 112, 49, 22},
    {"Sut",      "Memory", nullptr, 120, 112, 49, 22},
    {"FTLCD",    "Memory", "FTLCD", 200, 112, 41, 25},
    {"Label2",   "Memory", "NVRAM", 8, 15, 0, 0},
    {"Label3",   "Memory", "EEPROM", 8, 70, 0, 0},
    {"Label4",   "Memory", "Adres", 72, 48, 0, 0},
    {"Label5",   "Memory", "Uzunluk", 125, 48, 0, 0},
    {"Satir",    "Memory", "Satir", 72, 96, 0, 0},
    {"Sutun",    "Memory", "Sutun", 128, 96, 0, 0},
    // veritip.
    {"vtus",    "veritip", nullptr, 40, 16, 49, 21},
    {"vveri",   "veritip", nullptr, 8, 72, 257, 21},
    {"extdat",  "veritip", nullptr, 8, 120, 257, 21},
    {"ONAY",    "veritip", "ONAY", 120, 14, 41, 25},
    {"SOR",     "veritip", "SOR", 176, 14, 41, 25},
    {"FTYP",    "veritip", "Tip", 227, 18, 36, 17},
    {"Label8",  "veritip", "TUŞ", 8, 20, 0, 0},
    {"Label9",  "veritip", "VERİ", 8, 56, 0, 0},
    {"Label10", "veritip", "EXT.VERİ", 8, 104, 0, 0},
    // Parametre.
    {"lcdmsg",  "Parametre", nullptr, 8, 16, 257, 21},
    {"satno",   "Parametre", nullptr, 8, 48, 33, 22},
    {"sure",    "Parametre", nullptr, 88, 48, 41, 22},
    {"pcrams",  "Parametre", "SET", 176, 48, 41, 25},
    {"qtnmod",  "Parametre", "qtnmod", 168, 88, 57, 25},
    {"pcramr",  "Parametre", "RESET", 224, 48, 41, 25},
    {"vkalib",  "Parametre", nullptr, 8, 88, 49, 22},
    {"eps2s",   "Parametre", "PS2s", 8, 120, 49, 17},
    {"erss",    "Parametre", "RSs", 64, 120, 41, 17},
    {"esent",   "Parametre", "Sent", 112, 120, 41, 17},
    {"ersrow",  "Parametre", "RSrow", 168, 120, 57, 17},
    {"prm2",    "Parametre", "SET", 232, 116, 33, 25},
    {"Label12", "Parametre", "SatNo", 45, 52, 0, 0},
    {"Label13", "Parametre", "Sure", 134, 53, 0, 0},
    {"Label15", "Parametre", "Kalibrasyon", 64, 92, 0, 0},
    // kontrol.
    {"temiz",   "kontrol", "Temizle", 8, 13, 49, 25},
    {"sioqtn",  "kontrol", "Tara", 64, 16, 41, 17},
    {"taraqtn", "kontrol", nullptr, 160, 56, 49, 22},
    {"ntest",   "kontrol", "QTN TARA", 8, 56, 73, 25},
    {"Label18", "kontrol", "PS:", 129, 17, 0, 0},
    {"vps",     "kontrol", "0", 151, 17, 0, 0},
    {"Label16", "kontrol", "TPS:", 183, 17, 0, 0},
    {"vtps",    "kontrol", "0", 212, 17, 0, 0},
    {"Label17", "kontrol", "HPS:", 248, 17, 0, 0},
    {"vhps",    "kontrol", "0", 279, 17, 0, 0},
    {"Label6",  "kontrol", "QTN Sayısı", 224, 61, 0, 0},
    {"qtnvno",  "kontrol", "QTN Program Versiyonu", 320, 43, 0, 0},
};
// clang-format on

// The width a button or check box needs to show its caption whole. A control
// whose caption would be clipped at its designed width is widened to the
// right, and only that far.
int CaptionWidth(const QAbstractButton* button) {
  // Measured in the button's own font, so the result follows the fonts of the machine that runs
  // the test.
  const int text = button->fontMetrics().horizontalAdvance(button->text());
  // With the 8 added, OKU at its designed 41 holds a caption up to 33 wide; one of 40 would need
  // 48.
  if (qobject_cast<const QPushButton*>(button)) return text + 8;  // bevel and margins
  // A check box also needs room for its indicator and the gap beside it, which the style's size
  // hint counts.
  return button->sizeHint().width();
}

using WindowDesignTest = ConsoleTest;

// Goes from the table to the window, so a control that the table lacks goes unnoticed. A failed
// ASSERT ends the whole test and leaves the later rows unchecked, while a failed EXPECT lets them
// go on.
TEST_F(WindowDesignTest, EveryControlHasItsCaptionPanelPositionAndSize) {
  for (const ControlRow& row : kControls) {
    // Puts the control's name into each failure of this round; the checks below would otherwise
    // print bare values.
    SCOPED_TRACE(row.name);
    // The search goes through all levels of children, so a control in the wrong panel is still
    // found here and reported by the parent check below.
    const auto* control = form.findChild<QWidget*>(QString::fromLatin1(row.name));
    ASSERT_NE(control, nullptr);
    const QWidget* panel = control->parentWidget();
    if (*row.panel == '\0')
      EXPECT_EQ(panel, form.centralWidget());
    else
      EXPECT_EQ(panel->objectName().toStdString(), row.panel);
    EXPECT_EQ(control->pos(), QPoint(row.left, row.top));

    // These two casts sort the control into label, button or field. Both are null for a field,
    // which is then held to its exact size.
    const auto* label = qobject_cast<const QLabel*>(control);
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    if (row.caption != nullptr) {
      // Without this stop, a captioned row whose control is neither kind would call text() on a
      // null button.
      ASSERT_TRUE(label || button);
      EXPECT_EQ((label ? label->text() : button->text()).toStdString(), row.caption);
    }
    if (label) {
      // A label's row must give no width. One with a designed size, such as STATUS, therefore must
      // not be a QLabel.
      ASSERT_EQ(row.width, 0);
      EXPECT_EQ(control->size(), label->sizeHint());
    } else if (button) {
      // The designed width is a minimum: ResetCNTR stays 81 wide while its caption needs less, and
      // would be expected at 90 if the caption needed 90. The height on the next line has no such
      // allowance.
      EXPECT_EQ(control->width(), std::max(row.width, CaptionWidth(button)));
      EXPECT_EQ(control->height(), row.height);
    } else {
      EXPECT_EQ(control->size(), QSize(row.width, row.height));
    }
  }
}

// One entry of the menu bar. An empty items list means the entry opens no submenu, as with SETUP.
struct MenuRow {
  const char* name;
  const char* caption;
  std::vector<std::pair<const char*, const char*>> items;  // submenu: name, caption
};

// Both levels are compared by index, so an item that is moved, added or dropped fails even when
// all captions are right.
TEST_F(WindowDesignTest, TheMenuBarHoldsItsItemsInOrderWithoutSeparators) {
  const MenuRow kMenu[] = {
      {"SETUP", "SETUP", {}},
      {"COM",
       "COM",
       {{"br0", "9600"},
        {"br1", "19200"},
        {"br2", "38400"},
        {"br3", "57600"},
        {"br4", "115200"},
        {"pr1", "Com1"},
        {"pr2", "Com2"},
        {"comini", "Kosulla"}}},
      {"TEST",
       "TEST",
       {{"NVRAMT", "NVRAM"},
        {"FLASHT", "FLASH"},
        {"RS232T", "RS232"},
        {"TUST", "MEMBRAN"},
        {"INIRS232", "INIRS232"}}},
      {"FLASH", "FLASH", {}},
      {"RS232", "RS232", {}},
  };
  const QList<QAction*> bar = form.menuBar()->actions();
  // Must hold before the loop, which indexes the bar by the table's positions and would otherwise
  // run past its end.
  ASSERT_EQ(bar.size(), std::size(kMenu));
  for (size_t i = 0; i < std::size(kMenu); ++i) {
    const MenuRow& row = kMenu[i];
    SCOPED_TRACE(row.name);
    const QAction* item = bar[static_cast<qsizetype>(i)];
    EXPECT_EQ(item->text().toStdString(), row.caption);
    const QMenu* submenu = item->menu();
    // An entry with a submenu is known by the QMenu's object name, a plain one by its action's
    // own.
    const QString name = submenu ? submenu->objectName() : item->objectName();
    EXPECT_EQ(name.toStdString(), row.name);
    // Guards both ways: a submenu that is missing where items are listed, and one that is present
    // where none are.
    ASSERT_EQ(submenu != nullptr, !row.items.empty());
    if (!submenu) continue;
    const QList<QAction*> items = submenu->actions();
    // A separator is an action too, so one slipped into COM would make nine against the eight
    // listed and stop here.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(row.items.size()));
    for (size_t k = 0; k < row.items.size(); ++k) {
      const QAction* sub = items[static_cast<qsizetype>(k)];
      EXPECT_EQ(sub->objectName().toStdString(), row.items[k].first);
      EXPECT_EQ(sub->text().toStdString(), row.items[k].second);
      EXPECT_FALSE(sub->isSeparator());
    }
  }
}

TEST_F(WindowDesignTest, TheWindowHasItsCaptionPlaceAndNoMaximiseBox) {
  EXPECT_EQ(form.windowTitle().toStdString(), "VOLMAR50 V10");
  // For a top-level window this is the position on the screen, window frame included.
  EXPECT_EQ(form.pos(), QPoint(212, 114));
  // The designed client area below the menu bar.
  form.layout()->activate();
  // The layout pass forced just above settles this size without waiting for the event loop. The
  // lowest panel, kontrol, ends at 569 across and 489 down, within these bounds.
  EXPECT_EQ(form.centralWidget()->size(), QSize(575, 500));
  // The hints are tested one by one, so other flags that the window carries do not matter.
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
}

}  // namespace
}  // namespace volmar::testing
