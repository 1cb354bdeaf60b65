#include "console/int_spin_field.h"

#include <QLineEdit>
#include <QWheelEvent>
#include <algorithm>

namespace volmar {

namespace {

// Far beyond every field's range, small enough to add steps to safely.
constexpr int64_t kSaturation = int64_t{1} << 40;

}  // namespace

IntSpinField::IntSpinField(int32_t minimum, int32_t maximum, int32_t value, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAccelerated(true);
  // The wheel alone does not give the focus: see wheelEvent.
  setFocusPolicy(Qt::StrongFocus);
  SetValue(value);
}

void IntSpinField::wheelEvent(QWheelEvent* event) {
  // A wheel turned to scroll past the field must not change it (the address
  // of the monitored terminal, say): only the field being edited steps.
  if (!hasFocus()) {
    event->ignore();
    return;
  }
  QAbstractSpinBox::wheelEvent(event);
}

std::optional<int64_t> IntSpinField::SpelledInteger(const QString& text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c < u'0' || c > u'9') return std::nullopt;
    magnitude = std::min(magnitude * 10 + (c.unicode() - u'0'), kSaturation);
  }
  return negative ? -magnitude : magnitude;
}

int32_t IntSpinField::Clamped(int64_t value) const {
  return static_cast<int32_t>(std::clamp<int64_t>(value, minimum_, maximum_));
}

int32_t IntSpinField::Value() const {
  const std::optional<int64_t> spelled = SpelledInteger(text());
  return spelled ? Clamped(*spelled) : minimum_;
}

void IntSpinField::SetValue(int64_t value) {
  lineEdit()->setText(QString::number(Clamped(value)));
}

void IntSpinField::stepBy(int steps) {
  SetValue(int64_t{Value()} + steps);
  selectAll();
}

QValidator::State IntSpinField::validate(QString& input, int& /*pos*/) const {
  if (SpelledInteger(input)) return QValidator::Acceptable;
  // Room to start a number: an empty field or a lone sign.
  if (input.isEmpty() || input == u"-" || input == u"+") return QValidator::Intermediate;
  return QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled IntSpinField::stepEnabled() const {
  const int32_t value = Value();
  StepEnabled enabled = StepNone;
  if (value < maximum_) enabled |= StepUpEnabled;
  if (value > minimum_) enabled |= StepDownEnabled;
  return enabled;
}

void IntSpinField::focusOutEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusOutEvent(event);
  // A number beyond the range becomes its bound; a text that spells none
  // stays as typed and keeps reading as the minimum.
  const std::optional<int64_t> spelled = SpelledInteger(text());
  if (spelled && *spelled != Clamped(*spelled)) SetValue(*spelled);
}

}  // namespace volmar
