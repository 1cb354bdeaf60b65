#include "console/version_label.h"

namespace volmar {

VersionLabel::VersionLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {}

void VersionLabel::Ask(const std::function<void()>& query) {
  version_arrived_ = false;
  query();  // a version record in the reply comes through ShowVersion
  ShowUnknownUnlessArrived();
}

void VersionLabel::ShowUnknownUnlessArrived() {
  if (!version_arrived_) SetCaption(QStringLiteral("QTN Versiyon No : ? "));
}

void VersionLabel::ShowVersion(const QString& text) {
  version_arrived_ = true;
  SetCaption(text);
}

void VersionLabel::SetCaption(const QString& caption) {
  // The label sizes itself to its caption.
  setText(caption);
  adjustSize();
}

}  // namespace volmar
