// The label that shows the terminal's program version (`qtnvno`). A version
// query that brings no version record leaves "QTN Versiyon No : ? " in it; a
// version record shows at once, within its exchange.
#pragma once

#include <QLabel>
#include <functional>

namespace volmar {

class VersionLabel final : public QLabel {
  Q_OBJECT

 public:
  VersionLabel(const QString& caption, QWidget* parent);

  // Runs `query`, a version query. The window paints during the reply wait,
  // so "?" is written only once the query has gone unanswered (or was
  // answered without the record): an answering terminal's version never
  // blinks.
  void Ask(const std::function<void()>& query);
  // A version record came: its text becomes the caption.
  void ShowVersion(const QString& text);

 private:
  void ShowUnknownUnlessArrived();
  void SetCaption(const QString& caption);

  // A version record came during the running query.
  bool version_arrived_ = false;
};

}  // namespace volmar
