#include "console/widget_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace volmar {

void WidgetDialogs::Message(const QString& text) {
  MessageWithDetails(text, {});
}

void WidgetDialogs::MessageWithDetails(const QString& text, const QString& details) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("VOLMAR50 V10"), text, QMessageBox::Ok,
                  parent_);
  // Shown under the text at once: the box keeps its one button.
  box.setInformativeText(details);
  // Modal to the console's window, not to the whole program: other windows of
  // the program (the demo's simulated terminal) still take input.
  box.setWindowModality(Qt::WindowModal);
  box.exec();
}

QString WidgetDialogs::OpenFile(volmar::FileDialog dialog) {
  QFileDialog chooser(parent_);
  chooser.setWindowModality(Qt::WindowModal);
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog == volmar::FileDialog::Firmware) {
    chooser.setObjectName(QStringLiteral("OpenDialog1"));
    chooser.setNameFilters({QStringLiteral("*.qtn (*.qtn)")});
  } else {
    chooser.setObjectName(QStringLiteral("OpenDialog2"));
    chooser.setNameFilters({QStringLiteral("*.prn (*.prn)"), QStringLiteral("*.msj (*.msj)")});
  }
  chooser.selectNameFilter(chooser.nameFilters().constFirst());
  // A fresh dialog each time: the file name of an earlier choice is not offered.
  chooser.selectFile(QString());
  if (chooser.exec() != QDialog::Accepted) return {};
  const QStringList chosen = chooser.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.constFirst();
}

}  // namespace volmar
