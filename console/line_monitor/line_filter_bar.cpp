#include "console/line_monitor/line_filter_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace volmar {
namespace {

// A field that takes a number from 0 to 255, or nothing for any.
QLineEdit* ByteField(QWidget* parent, const QString& placeholder) {
  auto* field = new QLineEdit(parent);
  field->setValidator(new QIntValidator(0, 255, field));
  field->setPlaceholderText(placeholder);
  field->setClearButtonEnabled(true);
  field->setMaximumWidth(field->fontMetrics().horizontalAdvance(placeholder) * 2);
  return field;
}

std::optional<uint8_t> ByteOf(const QLineEdit* field) {
  bool ok = false;
  const int value = field->text().toInt(&ok);
  if (!ok || value < 0 || value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

}  // namespace

LineFilterBar::LineFilterBar(QWidget* parent) : QWidget(parent) {
  address = ByteField(this, tr("address"));
  address->setObjectName(QStringLiteral("filter_address"));
  command = ByteField(this, tr("command"));
  command->setObjectName(QStringLiteral("filter_command"));

  verdict = new QComboBox(this);
  verdict->setObjectName(QStringLiteral("filter_verdict"));
  verdict->addItem(tr("Every verdict"), int(VerdictChoice::Any));
  verdict->addItem(tr("Problems: rejected, unanswered, device"), int(VerdictChoice::Problems));
  verdict->addItem(tr("Accepted"), int(VerdictChoice::Accepted));
  verdict->addItem(tr("Rejected"), int(VerdictChoice::Rejected));
  verdict->addItem(tr("No reply"), int(VerdictChoice::Unanswered));

  direction = new QComboBox(this);
  direction->setObjectName(QStringLiteral("filter_direction"));
  direction->addItem(tr("Both directions"), int(DirectionChoice::Any));
  direction->addItem(tr("out"), int(DirectionChoice::Out));
  direction->addItem(tr("in"), int(DirectionChoice::In));
  direction->addItem(tr("aux"), int(DirectionChoice::Aux));
  direction->addItem(tr("device"), int(DirectionChoice::Device));

  text = new QLineEdit(this);
  text->setObjectName(QStringLiteral("filter_text"));
  text->setPlaceholderText(tr("Find in command, bytes, verdict, records"));
  text->setClearButtonEnabled(true);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(tr("Show:"), this));
  layout->addWidget(address);
  layout->addWidget(command);
  layout->addWidget(verdict);
  layout->addWidget(direction);
  layout->addWidget(text, 1);

  const auto changed = [this] { emit Changed(Settings()); };
  connect(address, &QLineEdit::textChanged, this, changed);
  connect(command, &QLineEdit::textChanged, this, changed);
  connect(text, &QLineEdit::textChanged, this, changed);
  connect(verdict, &QComboBox::currentIndexChanged, this, changed);
  connect(direction, &QComboBox::currentIndexChanged, this, changed);
}

LineFilterSettings LineFilterBar::Settings() const {
  LineFilterSettings settings;
  settings.address = ByteOf(address);
  settings.command = ByteOf(command);
  settings.verdict = static_cast<VerdictChoice>(verdict->currentData().toInt());
  settings.direction = static_cast<DirectionChoice>(direction->currentData().toInt());
  settings.text = text->text();
  return settings;
}

}  // namespace volmar
