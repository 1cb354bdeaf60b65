// The window's controls at their designed places. Positions are client-area
// coordinates (below the menu bar) or relative to the panel that holds the
// control; widgets are created in tab order, which becomes the focus chain.
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <array>

#include "console/int_spin_field.h"
#include "console/tform1.h"
#include "link/port/baud_items.h"

namespace volmar {

namespace {

// Returns the widget with its own type, so a builder can create, name, place and store a control
// in one expression. The position counts from the parent given at construction.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// A caption that would be clipped at the designed width widens the control
// to the right; its position stays.
int WidthForCaption(QPushButton* button, int width) {
  // The push button's own size hint asks for a generous minimum width; only
  // the caption itself and the bevel need to fit.
  constexpr int kBevelAndMargins = 8;
  // A designed width of 41 stays when the caption needs 30 pixels (30 + 8 = 38), and becomes 46
  // when it needs 38.
  return std::max(width,
                  button->fontMetrics().horizontalAdvance(button->text()) + kBevelAndMargins);
}

// A check box's size hint covers its indicator as well as the caption, so it is taken whole,
// without the allowance the push button needs.
int WidthForCaption(QCheckBox* box, int width) {
  return std::max(width, box->sizeHint().width());
}

// The widget's type picks the WidthForCaption overload. The caption must be set by now, because it
// is measured here.
template <typename Widget>
Widget* PlaceCaptioned(Widget* widget, const char* name, int left, int top, int width, int height) {
  return Place(widget, name, left, top, WidthForCaption(widget, width), height);
}

// The width is not fitted to the text: a line edit scrolls text that is longer than the field.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& text, int left, int top,
                int width, int height) {
  return Place(new QLineEdit(text, parent), name, left, top, width, height);
}

// Nothing but their order tells these numbers apart: range, starting value, then geometry. For
// `adres`, 0, 255, 1, 8, 6, 41, 22 means 0 to 255 starting at 1, placed at 8, 6 and 41 by 22 in
// size.
IntSpinField* Spin(QWidget* parent, const char* name, int32_t minimum, int32_t maximum,
                   int32_t value, int left, int top, int width, int height) {
  return Place(new IntSpinField(minimum, maximum, value, parent), name, left, top, width, height);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int left, int top,
                    int width, int height) {
  return PlaceCaptioned(new QPushButton(caption, parent), name, left, top, width, height);
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, int left, int top,
                 int width, int height) {
  return PlaceCaptioned(new QCheckBox(caption, parent), name, left, top, width, height);
}

// Labels size themselves to their caption.
template <typename LabelKind = QLabel>
LabelKind* Label(QWidget* parent, const char* name, const QString& caption, int left, int top) {
  auto* label = new LabelKind(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  // Needs the caption in place; it changes the size and keeps the top left corner set by move().
  label->adjustSize();
  return label;
}

QFrame* Panel(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* panel = Place(new QFrame(parent), name, left, top, width, height);
  // The bevel is drawn inside the panel's rectangle, so children count from its outer corner:
  // `dout1` at 208, 88 in a panel at 8, 56 stands at 216, 144 in the client area.
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  return panel;
}

// The owner deletes the action. Adding it to a menu or the bar does not pass ownership on.
QAction* Item(QWidget* owner, const char* name, const QString& caption) {
  auto* action = new QAction(caption, owner);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// The marked items are not put in a QActionGroup, so Qt does not clear the other marks when one is
// chosen; keeping a single mark is up to the code that handles the choice.
QAction* Mark(QAction* action, bool checked) {
  action->setCheckable(true);
  action->setChecked(checked);
  return action;
}

}  // namespace

// Entries appear on the bar in the order they are added. COM alone can be used at the start:
// SETUP, TEST, FLASH and RS232 begin disabled, and a disabled action does not trigger its handler.
void TForm1::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));

  ui.SETUP = Item(this, "SETUP", QStringLiteral("SETUP"));
  ui.SETUP->setEnabled(false);
  bar->addAction(ui.SETUP);

  ui.COM = new QMenu(QStringLiteral("COM"), this);
  ui.COM->setObjectName(QStringLiteral("COM"));
  // The baud items, each captioned with its rate.
  const std::array<QAction**, kBaudItemCount> baud_items = {&ui.br0, &ui.br1, &ui.br2, &ui.br3,
                                                            &ui.br4};
  for (size_t i = 0; i < kBaudItemCount; ++i) {
    // Has to be a reference: the starting rate is recognised by the item's address, and a copy
    // would never match it. The order of `baud_items` must follow kBaudItems, since index i gives
    // br<i> its name and rate.
    const BaudItem& item = kBaudItems[i];
    *baud_items[i] =
        Mark(Item(this, item.name, QString::number(item.rate)), &item == &StartBaudItem());
  }
  // One port starts marked, so there is a choice to read before the operator makes one. `comini`
  // is a command and carries no mark.
  ui.pr1 = Mark(Item(this, "pr1", QStringLiteral("Com1")), true);
  ui.pr2 = Mark(Item(this, "pr2", QStringLiteral("Com2")), false);
  ui.comini = Item(this, "comini", QStringLiteral("Kosulla"));
  ui.COM->addActions({ui.br0, ui.br1, ui.br2, ui.br3, ui.br4, ui.pr1, ui.pr2, ui.comini});
  bar->addMenu(ui.COM);

  ui.TEST = new QMenu(QStringLiteral("TEST"), this);
  ui.TEST->setObjectName(QStringLiteral("TEST"));
  ui.NVRAMT = Item(this, "NVRAMT", QStringLiteral("NVRAM"));
  ui.FLASHT = Item(this, "FLASHT", QStringLiteral("FLASH"));
  ui.RS232T = Item(this, "RS232T", QStringLiteral("RS232"));
  // Disabled on its own account: enabling the TEST menu does not enable this item.
  ui.RS232T->setEnabled(false);
  ui.TUST = Item(this, "TUST", QStringLiteral("MEMBRAN"));
  ui.INIRS232 = Item(this, "INIRS232", QStringLiteral("INIRS232"));
  ui.TEST->addActions({ui.NVRAMT, ui.FLASHT, ui.RS232T, ui.TUST, ui.INIRS232});
  // addMenu returns the menu's action on the bar, and that is what gets disabled. The items inside
  // keep their own states, so INIRS232 becomes usable as soon as the menu does.
  bar->addMenu(ui.TEST)->setEnabled(false);

  ui.FLASH = Item(this, "FLASH", QStringLiteral("FLASH"));
  ui.FLASH->setEnabled(false);
  bar->addAction(ui.FLASH);
  ui.RS232 = Item(this, "RS232", QStringLiteral("RS232"));
  ui.RS232->setEnabled(false);
  bar->addAction(ui.RS232);
}

// Creation order is not left to right here: STATUS at 128 comes before `adres` at 8. Moving one of
// these lines changes where Tab goes.
void TForm1::BuildHeader(QWidget* client) {
  ui.STATUS = Edit(client, "STATUS", QStringLiteral("-"), 128, 8, 89, 21);
  ui.ProgressBar1 = Place(new QProgressBar(client), "ProgressBar1", 8, 32, 249, 9);
  // SetProgress passes percentages, which this range takes as they are.
  ui.ProgressBar1->setRange(0, 100);
  ui.ProgressBar1->setValue(0);
  ui.ProgressBar1->setTextVisible(false);
  ui.adres = Spin(client, "adres", 0, 255, 1, 8, 6, 41, 22);
  ui.Motor = Edit(client, "Motor", QStringLiteral("-"), 224, 8, 33, 21);
  Label(client, "Label11", QStringLiteral("QTN"), 55, 11);
  Label(client, "Label1", QStringLiteral("Status"), 93, 11);
  Label(client, "Label7", QStringLiteral("DM"), 264, 12);
  Label(client, "Label14", QStringLiteral("TAVIK OTOMASYON ve YAZILIM A.S."), 344, 12);
}

void TForm1::BuildDinout(QWidget* client) {
  ui.DINOUT = Panel(client, "DINOUT", 8, 56, 273, 153);
  // ResetCNTRClick sends the three presets below in one request, so the counters whose presets
  // were left alone are sent too.
  ui.ResetCNTR = Button(ui.DINOUT, "ResetCNTR", QStringLiteral("Set"), 120, 24, 81, 25);
  ui.vdin = Edit(ui.DINOUT, "vdin", QStringLiteral("-"), 8, 24, 65, 21);
  ui.vctr0 = Edit(ui.DINOUT, "vctr0", QStringLiteral("-"), 8, 56, 65, 21);
  ui.vctr1 = Edit(ui.DINOUT, "vctr1", QStringLiteral("-"), 8, 88, 65, 21);
  ui.venc = Edit(ui.DINOUT, "venc", QStringLiteral("-"), 8, 120, 65, 21);
  // Nine digits at most: 999999999 fits a signed 32-bit value, and with no negative values the
  // cast to unsigned in Bits() keeps the number.
  ui.vsctr0 = Spin(ui.DINOUT, "vsctr0", 0, 999999999, 0, 120, 56, 81, 22);
  ui.vsctr1 = Spin(ui.DINOUT, "vsctr1", 0, 999999999, 0, 120, 88, 81, 22);
  ui.vsenc = Spin(ui.DINOUT, "vsenc", 0, 999999999, 0, 120, 120, 81, 22);
  // BindHandlers connects none of these three boxes, so ticking one does not start an exchange by
  // itself.
  ui.dout1 = Check(ui.DINOUT, "dout1", QStringLiteral("DOUT1"), 208, 88, 57, 25);
  ui.dout2 = Check(ui.DINOUT, "dout2", QStringLiteral("DOUT2"), 208, 120, 57, 25);
  ui.DOUTEN = Check(ui.DINOUT, "DOUTEN", QStringLiteral("DOUTE"), 208, 64, 65, 17);
  Label(ui.DINOUT, "Label20", QStringLiteral("DIN"), 84, 29);
  Label(ui.DINOUT, "Label21", QStringLiteral("CTR0"), 82, 60);
  Label(ui.DINOUT, "Label22", QStringLiteral("CTR1"), 82, 93);
  Label(ui.DINOUT, "Label23", QStringLiteral("ENC"), 82, 124);
}

void TForm1::BuildMemory(QWidget* client) {
  ui.Memory = Panel(client, "Memory", 296, 56, 273, 153);
  // No maximum length is set: on writing, nvramyazClick pads the text with spaces or cuts it to
  // kNvramTextLength.
  ui.nvram = Edit(ui.Memory, "nvram", QStringLiteral("-"), 64, 10, 105, 21);
  ui.nvramoku = Button(ui.Memory, "nvramoku", QStringLiteral("OKU"), 176, 8, 41, 25);
  ui.nvramyaz = Button(ui.Memory, "nvramyaz", QStringLiteral("YAZ"), 224, 8, 41, 25);
  ui.eepprint = Button(ui.Memory, "eepprint", QStringLiteral("PRINT"), 200, 64, 41, 25);
  // Shared by PRINT, FTLCD and the procedures that call EepromAddress(). The upper limit of 65535
  // is what lets the cast to 16 bits there keep the value.
  ui.badres = Spin(ui.Memory, "badres", 0, 65535, 0, 64, 64, 49, 22);
  // Never 0, so a request covers at least one byte. EEPPRINTClick adds this number to the reply
  // wait in milliseconds: 4096 bytes wait 4096 ms longer.
  ui.buzunluk = Spin(ui.Memory, "buzunluk", 1, 4096, 1, 120, 64, 49, 22);
  // Row and column count from 1. FTLCDClick narrows both to a byte, which these limits fit.
  ui.Sat = Spin(ui.Memory, "Sat", 1, 8, 1, 64, 112, 49, 22);
  ui.Sut = Spin(ui.Memory, "Sut", 1, 20, 1, 120, 112, 49, 22);
  ui.FTLCD = Button(ui.Memory, "FTLCD", QStringLiteral("FTLCD"), 200, 112, 41, 25);
  Label(ui.Memory, "Label2", QStringLiteral("NVRAM"), 8, 15);
  Label(ui.Memory, "Label3", QStringLiteral("EEPROM"), 8, 70);
  Label(ui.Memory, "Label4", QStringLiteral("Adres"), 72, 48);
  Label(ui.Memory, "Label5", QStringLiteral("Uzunluk"), 125, 48);
  Label(ui.Memory, "Satir", QStringLiteral("Satir"), 72, 96);
  Label(ui.Memory, "Sutun", QStringLiteral("Sutun"), 128, 96);
}

void TForm1::BuildVeritip(QWidget* client) {
  ui.veritip = Panel(client, "veritip", 296, 216, 273, 153);
  // This field and the two below are filled through kValueFields; the "-" stands until a value
  // comes in.
  ui.vtus = Edit(ui.veritip, "vtus", QStringLiteral("-"), 40, 16, 49, 21);
  ui.vveri = Edit(ui.veritip, "vveri", QStringLiteral("-"), 8, 72, 257, 21);
  ui.extdat = Edit(ui.veritip, "extdat", QStringLiteral("-"), 8, 120, 257, 21);
  ui.ONAY = Button(ui.veritip, "ONAY", QStringLiteral("ONAY"), 120, 14, 41, 25);
  ui.SOR = Button(ui.veritip, "SOR", QStringLiteral("SOR"), 176, 14, 41, 25);
  // Has no handler of its own: SORClick reads it when the button is pressed.
  ui.FTYP = Check(ui.veritip, "FTYP", QStringLiteral("Tip"), 227, 18, 36, 17);
  Label(ui.veritip, "Label8", QStringLiteral("TUŞ"), 8, 20);
  Label(ui.veritip, "Label9", QStringLiteral("VERİ"), 8, 56);
  Label(ui.veritip, "Label10", QStringLiteral("EXT.VERİ"), 8, 104);
}

void TForm1::BuildParametre(QWidget* client) {
  ui.Parametre = Panel(client, "Parametre", 8, 216, 273, 153);
  ui.lcdmsg = Edit(ui.Parametre, "lcdmsg",
                   QStringLiteral("Kayan Yazi / Tavik Otomasyon ve Yazilim A.S."), 8, 16, 257, 21);
  // The limit also applies to text already in the field; the starting text has 44 characters and
  // stays whole.
  ui.lcdmsg->setMaxLength(60);
  // Where the text is wider than the field (a roomier style, a larger
  // scale), its beginning shows.
  ui.lcdmsg->setCursorPosition(0);
  ui.satno = Spin(ui.Parametre, "satno", 1, 8, 1, 8, 48, 33, 22);
  ui.sure = Spin(ui.Parametre, "sure", 10, 50, 10, 88, 48, 41, 22);
  ui.pcrams = Button(ui.Parametre, "pcrams", QStringLiteral("SET"), 176, 48, 41, 25);
  // Bound to `toggled`, so each change sends the mode at once, even one made from code. The four
  // boxes below wait for their SET button.
  ui.qtnmod = Check(ui.Parametre, "qtnmod", QStringLiteral("qtnmod"), 168, 88, 57, 25);
  ui.pcramr = Button(ui.Parametre, "pcramr", QStringLiteral("RESET"), 224, 48, 41, 25);
  ui.vkalib = Spin(ui.Parametre, "vkalib", 1, 65535, 1, 8, 88, 49, 22);
  ui.eps2s = Check(ui.Parametre, "eps2s", QStringLiteral("PS2s"), 8, 120, 49, 17);
  ui.erss = Check(ui.Parametre, "erss", QStringLiteral("RSs"), 64, 120, 41, 17);
  ui.esent = Check(ui.Parametre, "esent", QStringLiteral("Sent"), 112, 120, 41, 17);
  ui.ersrow = Check(ui.Parametre, "ersrow", QStringLiteral("RSrow"), 168, 120, 57, 17);
  // The second button captioned SET. This one sends `vkalib` with the four boxes as one flag byte:
  // PS2s and Sent ticked give kCalibrationPs2 | kCalibrationSent. `pcrams` sends the scrolling
  // text.
  ui.prm2 = Button(ui.Parametre, "prm2", QStringLiteral("SET"), 232, 116, 33, 25);
  Label(ui.Parametre, "Label12", QStringLiteral("SatNo"), 45, 52);
  Label(ui.Parametre, "Label13", QStringLiteral("Sure"), 134, 53);
  Label(ui.Parametre, "Label15", QStringLiteral("Kalibrasyon"), 64, 92);
}

void TForm1::BuildKontrol(QWidget* client) {
  ui.kontrol = Panel(client, "kontrol", 8, 392, 561, 97);
  ui.temiz = Button(ui.kontrol, "temiz", QStringLiteral("Temizle"), 8, 13, 49, 25);
  ui.sioqtn = Check(ui.kontrol, "sioqtn", QStringLiteral("Tara"), 64, 16, 41, 17);
  ui.taraqtn = Spin(ui.kontrol, "taraqtn", 1, 32, 1, 160, 56, 49, 22);
  ui.ntest = Check(ui.kontrol, "ntest", QStringLiteral("QTN TARA"), 8, 56, 73, 25);
  // Added from left to right, each caption before its value, because the row moves the labels
  // after one that grows. The assignments inside the calls store the value labels in `ui` as well.
  counter_row_.Add(Label(ui.kontrol, "Label18", QStringLiteral("PS:"), 129, 17));
  counter_row_.Add(ui.vps = Label(ui.kontrol, "vps", QStringLiteral("0"), 151, 17));
  counter_row_.Add(Label(ui.kontrol, "Label16", QStringLiteral("TPS:"), 183, 17));
  counter_row_.Add(ui.vtps = Label(ui.kontrol, "vtps", QStringLiteral("0"), 212, 17));
  counter_row_.Add(Label(ui.kontrol, "Label17", QStringLiteral("HPS:"), 248, 17));
  counter_row_.Add(ui.vhps = Label(ui.kontrol, "vhps", QStringLiteral("0"), 279, 17));
  // Kept out of the counter row: it stands on a lower line and must not move with the counters.
  Label(ui.kontrol, "Label6", QStringLiteral("QTN Sayısı"), 224, 61);
  ui.qtnvno =
      Label<VersionLabel>(ui.kontrol, "qtnvno", QStringLiteral("QTN Program Versiyonu"), 320, 43);
}

// Built after the panels, so it follows their controls in the focus chain although it stands near
// the top. Its lower edge at 28 + 25 = 53 clears the Memory panel, which begins at 56.
void TForm1::BuildKeyWaitAbandon(QWidget* client) {
  ui.KeyWaitAbandon =
      Place(new KeyWaitAbandonButton(gate_, client), "KeyWaitAbandon", 296, 28, 81, 25);
}

// Sets the intervals without starting either timer. Both must exist before BindHandlers hands them
// to the gate.
void TForm1::BuildTimers() {
  ui.Timer1 = new QTimer(this);
  ui.Timer1->setObjectName(QStringLiteral("Timer1"));
  ui.Timer1->setInterval(400);
  // Qt's default coarse timer may be off by 5 percent, here 20 ms. Timer2 keeps that default,
  // where it means up to 250 ms in 5000.
  ui.Timer1->setTimerType(Qt::PreciseTimer);
  ui.Timer2 = new QTimer(this);
  ui.Timer2->setObjectName(QStringLiteral("Timer2"));
  ui.Timer2->setInterval(5000);
}

}  // namespace volmar
