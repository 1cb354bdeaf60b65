// The controls of the console's window, named as the operator's
// documentation names them. The window makes them and owns them (as Qt
// children); this struct only points at them.
#pragma once

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

namespace volmar {

class IntSpinField;
class KeyWaitAbandonButton;
class VersionLabel;

// The pointers start null and the window's handlers use them without a check, so the struct has to
// be filled before a click or a timer can reach a handler.
struct TForm1Ui {
  IntSpinField* adres = nullptr;
  QLineEdit* STATUS = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLineEdit* Motor = nullptr;

  QFrame* DINOUT = nullptr;
  QPushButton* ResetCNTR = nullptr;
  QLineEdit* vdin = nullptr;
  QLineEdit* vctr0 = nullptr;
  QLineEdit* vctr1 = nullptr;
  QLineEdit* venc = nullptr;
  IntSpinField* vsctr0 = nullptr;
  IntSpinField* vsctr1 = nullptr;
  IntSpinField* vsenc = nullptr;
  QCheckBox* dout1 = nullptr;
  QCheckBox* dout2 = nullptr;
  // While this is unchecked, Timer1Timer passes the cycle an empty optional instead of the states
  // of dout1 and dout2.
  QCheckBox* DOUTEN = nullptr;

  QFrame* Memory = nullptr;
  QLineEdit* nvram = nullptr;
  QPushButton* nvramoku = nullptr;
  QPushButton* nvramyaz = nullptr;
  QPushButton* eepprint = nullptr;
  IntSpinField* badres = nullptr;
  IntSpinField* buzunluk = nullptr;
  IntSpinField* Sat = nullptr;
  IntSpinField* Sut = nullptr;
  QPushButton* FTLCD = nullptr;

  QFrame* veritip = nullptr;
  QLineEdit* vtus = nullptr;
  QLineEdit* vveri = nullptr;
  QLineEdit* extdat = nullptr;
  QPushButton* ONAY = nullptr;
  QPushButton* SOR = nullptr;
  QCheckBox* FTYP = nullptr;

  QFrame* Parametre = nullptr;
  QLineEdit* lcdmsg = nullptr;
  IntSpinField* satno = nullptr;
  IntSpinField* sure = nullptr;
  QPushButton* pcrams = nullptr;
  QCheckBox* qtnmod = nullptr;
  QPushButton* pcramr = nullptr;
  IntSpinField* vkalib = nullptr;
  QCheckBox* eps2s = nullptr;
  QCheckBox* erss = nullptr;
  QCheckBox* esent = nullptr;
  QCheckBox* ersrow = nullptr;
  QPushButton* prm2 = nullptr;

  QFrame* kontrol = nullptr;
  QPushButton* temiz = nullptr;
  QCheckBox* sioqtn = nullptr;
  // Upper end of the address scan that runs while ntest is checked: at 3, an address of 3 steps to
  // 4, exceeds the limit and returns to 1.
  IntSpinField* taraqtn = nullptr;
  QCheckBox* ntest = nullptr;
  // temizClick zeroes the counters behind these three labels but leaves their captions, which
  // change at the next ShowLinkCounters.
  QLabel* vps = nullptr;
  QLabel* vtps = nullptr;
  QLabel* vhps = nullptr;
  VersionLabel* qtnvno = nullptr;

  // Shown while the keypad test waits for a key: abandons the test.
  KeyWaitAbandonButton* KeyWaitAbandon = nullptr;

  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;

  QAction* SETUP = nullptr;
  QMenu* COM = nullptr;
  // BaudActions lists these five in the order of kBaudItems, and MarkedBaud takes the rate at the
  // marked item's index, so both orders must change together.
  QAction* br0 = nullptr;
  QAction* br1 = nullptr;
  QAction* br2 = nullptr;
  QAction* br3 = nullptr;
  QAction* br4 = nullptr;
  QAction* pr1 = nullptr;
  // MarkedPort looks at this item alone: unmarked means Com1, whatever pr1 shows.
  QAction* pr2 = nullptr;
  QAction* comini = nullptr;
  QMenu* TEST = nullptr;
  QAction* NVRAMT = nullptr;
  QAction* FLASHT = nullptr;
  QAction* RS232T = nullptr;
  QAction* TUST = nullptr;
  QAction* INIRS232 = nullptr;
  QAction* FLASH = nullptr;
  QAction* RS232 = nullptr;
};

}  // namespace volmar
