// An integer field with up and down buttons, a minimum and a maximum.
//
// It is read afresh each time as the integer its text spells, or its minimum
// when the text spells none. A number typed beyond the range reads as the
// nearest bound even before the field has lost the focus, so that no request
// goes out with a value (say an address) the operator did not mean. The text
// itself is clamped when the program sets a value and when the field loses
// the focus. The mouse wheel steps it only while it has the keyboard focus.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>
#include <optional>

namespace volmar {

class IntSpinField final : public QAbstractSpinBox {
  Q_OBJECT

 public:
  IntSpinField(int32_t minimum, int32_t maximum, int32_t value, QWidget* parent = nullptr);

  int32_t Value() const;
  // Sets the text to `value` clamped into minimum..maximum.
  void SetValue(int64_t value);

  int32_t minimum() const { return minimum_; }
  int32_t maximum() const { return maximum_; }

  void stepBy(int steps) override;

  // The integer `text` spells (an optional sign and decimal digits), or none.
  // Numbers too large for any field come back saturated, still out of range.
  static std::optional<int64_t> SpelledInteger(const QString& text);

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  StepEnabled stepEnabled() const override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int32_t Clamped(int64_t value) const;

  int32_t minimum_;
  int32_t maximum_;
};

}  // namespace volmar
