// The service procedures started from the menus.
#include "tform1.h"

void TForm1::SETUPClick() {}
void TForm1::FLASHClick() {}
void TForm1::RS232Click() {}
void TForm1::TUSTClick() {}
void TForm1::NVRAMTClick() {}
void TForm1::FLASHTClick() {}
void TForm1::RS232TClick() {}
