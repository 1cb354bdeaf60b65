/*
 * Shows one slot's run and takes the unit labels that start it. Enter in the field and the Start
 * button both lead to StartFromField, which lets the tile's state judge the text and then asks the
 * slot to run. What the slot reports comes back through its events to Apply, which updates the
 * state; Refresh then redraws the widgets from that state alone and ends by fitting the fonts to
 * the tile. Two stacked pages share the lower part: the steps while waiting or running, the
 * coloured verdict afterwards. The slot is held by reference, so the tile must be deleted before
 * it.
 */
#include "console/station/slot_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "console/station/station_slot.h"

namespace volmar {
namespace {

// Verdict colours that read the same on light and dark styles: the word is
// white on a full tint, never the tint alone.
const QColor kPassColour(0x2e, 0x7d, 0x32);
const QColor kFailColour(0xc6, 0x28, 0x28);
const QColor kRefusedColour(0xef, 0x8f, 0x00);

QLabel* NewLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  // Long texts break rather than widen the tile beyond its cell.
  label->setWordWrap(true);
  // A minimum set by hand replaces the one the layout would take from the text, so a long word
  // cannot hold the tile open.
  label->setMinimumWidth(1);
  return label;
}

// Sizes below 8 pixels are raised to 8, and `bold` is set either way, so a call without it makes
// the font regular again.
void SetPixelSize(QWidget* widget, int pixels, bool bold = false) {
  QFont font = widget->font();
  font.setPixelSize(std::max(pixels, 8));
  font.setBold(bold);
  widget->setFont(font);
}

}  // namespace

SlotTile::SlotTile(StationSlot& slot, QWidget* parent) : QFrame(parent), slot_(slot) {
  setObjectName(QStringLiteral("slot_tile"));
  setFrameShape(QFrame::StyledPanel);
  setLineWidth(3);
  // A click anywhere on the tile gives its label field the keyboard.
  setFocusPolicy(Qt::ClickFocus);
  // Every tile takes its cell of the grid, whatever it shows.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

  heading = NewLabel(this, "heading");
  heading->setWordWrap(false);
  heading->setText(slot.Name());
  adapter = NewLabel(this, "adapter");
  adapter->setWordWrap(false);
  adapter->setToolTip(slot.Adapter());
  adapter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The full adapter name must not ask for room: the label takes what the heading and Stop leave,
  // and ScaleFonts shortens the text to fit.
  adapter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  label_field = new QLineEdit(this);
  label_field->setObjectName(QStringLiteral("label_field"));
  label_field->setPlaceholderText(tr("Scan the unit's label"));
  label_field->setClearButtonEnabled(false);
  setFocusProxy(label_field);
  // Focus events go to the field, not to the tile, so the tile has to watch the field to know when
  // to draw its frame.
  label_field->installEventFilter(this);
  connect(label_field, &QLineEdit::returnPressed, this, &SlotTile::StartFromField);

  start = new QPushButton(tr("Start"), this);
  start->setObjectName(QStringLiteral("start"));
  // Clicking it leaves the keyboard with the label field, for the next scan.
  start->setFocusPolicy(Qt::NoFocus);
  start->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  connect(start, &QPushButton::clicked, this, &SlotTile::StartFromField);

  stop = new QPushButton(tr("Stop"), this);
  stop->setObjectName(QStringLiteral("stop"));
  stop->setFocusPolicy(Qt::NoFocus);
  connect(stop, &QPushButton::clicked, this, [this] { slot_.Stop(); });

  note = NewLabel(this, "note");
  note->hide();
  unit = NewLabel(this, "unit");

  running_page_ = new QWidget(this);
  step = NewLabel(running_page_, "step");
  step_text = NewLabel(running_page_, "step_text");
  progress = new QProgressBar(running_page_);
  progress->setObjectName(QStringLiteral("progress"));
  // The range is fixed once; Refresh sets the value straight from the state, which counts on the
  // same scale.
  progress->setRange(0, TileState::kProgressMax);
  progress->setTextVisible(false);
  steps = new QListWidget(running_page_);
  steps->setObjectName(QStringLiteral("steps"));
  steps->setFocusPolicy(Qt::NoFocus);
  steps->setWordWrap(true);
  // The list's height hint is ignored, so a growing number of steps scrolls inside the page and
  // does not push at the tile.
  steps->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  auto* running = new QVBoxLayout(running_page_);
  running->setContentsMargins(0, 0, 0, 0);
  running->addWidget(step);
  running->addWidget(step_text);
  running->addWidget(progress);
  running->addWidget(steps, 1);

  verdict_page_ = new QWidget(this);
  verdict_page_->setObjectName(QStringLiteral("verdict_page"));
  // Without this the page would not paint the Window colour that Refresh puts in its palette.
  verdict_page_->setAutoFillBackground(true);
  verdict = NewLabel(verdict_page_, "verdict");
  verdict->setWordWrap(false);
  verdict->setAlignment(Qt::AlignCenter);
  // The word's width is ignored by the layout because ScaleFonts derives the font from the page's
  // width; a word that widened the page would feed back into its own size.
  verdict->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  verdict_detail = NewLabel(verdict_page_, "verdict_detail");
  verdict_detail->setAlignment(Qt::AlignCenter);
  auto* ended = new QVBoxLayout(verdict_page_);
  ended->addWidget(verdict, 1);
  ended->addWidget(verdict_detail);

  auto* head = new QHBoxLayout;
  head->addWidget(heading);
  head->addWidget(adapter, 1);
  head->addWidget(stop);
  auto* scan = new QHBoxLayout;
  scan->addWidget(label_field, 1);
  scan->addWidget(start);
  pages_ = new QStackedLayout;
  pages_->addWidget(running_page_);
  pages_->addWidget(verdict_page_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 6);
  layout->setSpacing(3);
  layout->addLayout(head);
  layout->addLayout(scan);
  layout->addWidget(note);
  layout->addWidget(unit);
  layout->addLayout(pages_, 1);

  // Connected here, before the window connects its own handler to the same signal, so the tile's
  // state is already up to date when the window asks whether anything runs.
  connect(&slot.events(), &SlotEvents::Happened, this, &SlotTile::Apply);
  // Needs every widget above to exist, since it writes to nearly all of them.
  Refresh();
}

// Hands the plan to the state first, then redraws from it; a note about an earlier scan no longer
// applies and is hidden.
void SlotTile::SetPlan(const QStringList& step_names, bool server_labels) {
  state_.SetPlan(step_names, server_labels);
  label_field->setPlaceholderText(server_labels ? tr("Labels come from the line's server")
                                                : tr("Scan the unit's label"));
  note->hide();
  Refresh();
}

// The field's text is copied before the field is cleared, since the slot is started with the copy.
// Except for an empty entry, each outcome clears the field, so two scans cannot run together into
// one label.
void SlotTile::StartFromField() {
  const QString typed = label_field->text();
  const TileState::Entry entry = state_.Enter(typed);
  QString why;
  switch (entry) {
    case TileState::Entry::Start: {
      label_field->clear();
      note->hide();
      // Asked at each start, not once, because the holder of a port can change between units. With
      // no function set, nothing is refused.
      const QString refused = why_not_ ? why_not_() : QString();
      if (!refused.isEmpty()) {
        // A refusal found here is put through the state as the same kind of event a slot would
        // send, so it shows on the verdict page like any other. The slot is not started and
        // Started is not emitted.
        SlotEvent event;
        event.kind = SlotEvent::Kind::Refused;
        event.text = refused;
        state_.Apply(event);
        Refresh();
        return;
      }
      Refresh();
      slot_.Start(typed);
      emit Started();
      return;
    }
    case TileState::Entry::Empty:
      // Enter on an empty field changes nothing, and a note already shown stays.
      return;
    case TileState::Entry::Busy:
      why = tr("Still testing %1: scan the next unit when it has ended.").arg(state_.label());
      break;
    case TileState::Entry::BadLabel:
      why = tr("Not a label: it holds a control character.");
      break;
    case TileState::Entry::NoPlan:
      why = tr("Choose a plan first.");
      break;
    case TileState::Entry::Scanned:
      why = tr("This plan takes each unit's label from the line's server: press Start.");
      break;
  }
  // The scan is dropped, so that the next one starts clean.
  label_field->clear();
  note->setText(why);
  note->show();
}

void SlotTile::Apply(const SlotEvent& event) {
  state_.Apply(event);
  Refresh();
}

void SlotTile::Refresh() {
  using Phase = TileState::Phase;
  const Phase phase = state_.phase();
  // A new unit can be started from a verdict as well as from waiting; only a run under way or a
  // missing plan bars it.
  start->setEnabled(phase != Phase::Running && state_.has_plan());
  stop->setVisible(phase == Phase::Running);
  unit->setText(state_.label().isEmpty() ? QString() : tr("Unit: %1").arg(state_.label()));
  unit->setVisible(!state_.label().isEmpty());

  // The plan counts steps from 0 and the operator from 1: step 2 reads "Step 3", and -1, no step
  // yet, gives 0 and leaves the text empty.
  const int count = state_.current_step() + 1;
  step->setText(phase == Phase::Running && count > 0
                    ? tr("Step %1: %2").arg(count).arg(state_.current_step_name())
                    : QString());
  step_text->setText(state_.step_text());
  step_text->setVisible(!state_.step_text().isEmpty());
  progress->setValue(state_.progress());
  // Rows are reused so that the list is not rebuilt on each event: with 5 rows and 2 lines, the
  // last three rows go and the first two are rewritten. takeItem hands the row over to the caller,
  // hence the delete.
  const QStringList& lines = state_.step_lines();
  while (steps->count() > lines.size()) delete steps->takeItem(steps->count() - 1);
  for (int i = 0; i < lines.size(); ++i) {
    if (i < steps->count())
      steps->item(i)->setText(lines[i]);
    else
      steps->addItem(lines[i]);
  }
  // Keeps the step that ended last in view.
  if (!lines.isEmpty()) steps->scrollToBottom();

  const bool shows_verdict =
      phase == Phase::Passed || phase == Phase::Failed || phase == Phase::Refused;
  if (shows_verdict) {
    QColor colour = kPassColour;
    QString word = tr("PASS");
    if (phase == Phase::Failed) {
      colour = kFailColour;
      word = tr("FAIL");
    } else if (phase == Phase::Refused) {
      colour = kRefusedColour;
      word = tr("NOT STARTED");
    }
    QPalette palette = verdict_page_->palette();
    palette.setColor(QPalette::Window, colour);
    // The lighter tint of a refusal takes black text, the other two take white. The labels on the
    // page inherit both colours from its palette.
    palette.setColor(QPalette::WindowText, phase == Phase::Refused ? Qt::black : Qt::white);
    verdict_page_->setPalette(palette);
    verdict->setText(word);
    // What each step measured stays at hand under the verdict.
    verdict_page_->setToolTip(state_.step_lines().join(QLatin1Char('\n')));
    verdict_detail->setText(state_.failure());
    verdict_detail->setToolTip(state_.failure());
    verdict_detail->setVisible(!state_.failure().isEmpty());
  }
  pages_->setCurrentWidget(shows_verdict ? verdict_page_ : running_page_);
  // A tile that waits for its unit says so, and nothing else.
  const bool waiting = phase == Phase::Waiting;
  progress->setVisible(!waiting);
  steps->setVisible(!waiting);
  // Replaces the step text set above. A missing plan is told first, since neither a scan nor Start
  // helps without one.
  if (waiting)
    step->setText(!state_.has_plan()       ? tr("Choose a plan first.")
                  : state_.server_labels() ? tr("Press Start: the line's server gives the label.")
                                           : tr("Scan the unit's label, then Enter or Start."));
  // Comes last because the sizes depend on the texts and on which labels are visible.
  ScaleFonts();
}

// Derives every font from one base size, so the parts of a tile keep their proportions. It is run
// after each redraw and each resize, and shortens the adapter's name from the slot's full text
// each time, so a tile that grows gets the dropped part back.
void SlotTile::ScaleFonts() {
  // Read from across the room at one tile, from the bench at 24.
  const int base = std::clamp(std::min(width() / 28, height() / 20), 10, 22);
  SetPixelSize(heading, base + 1, true);
  SetPixelSize(adapter, base - 2);
  SetPixelSize(label_field, base + 2);
  SetPixelSize(start, base + 4, true);
  SetPixelSize(note, base - 1);
  SetPixelSize(stop, base - 2);
  SetPixelSize(unit, base, true);
  SetPixelSize(step, base);
  SetPixelSize(step_text, base - 1);
  SetPixelSize(steps, base - 2);
  // Measured after the font is set, with `base` pixels to spare on each side of the word.
  start->setMinimumWidth(start->fontMetrics().horizontalAdvance(start->text()) + 2 * base);
  // The adapter's name gives way in its middle, keeping its make and its device.
  adapter->setText(adapter->fontMetrics().elidedText(
      slot_.Adapter(), Qt::ElideMiddle, std::max(width() - heading->sizeHint().width() - 24, 10)));
  progress->setFixedHeight(std::max(base / 2 + 4, 8));
  // The reason under a verdict is read closer up than the word.
  SetPixelSize(verdict_detail, std::max(base - (height() < 260 ? 2 : 0), 9), true);
  // The verdict fills what the page leaves below the reason: as large as
  // the word fits.
  const QString word = verdict->text().isEmpty() ? QStringLiteral("PASS") : verdict->text();
  const int room = std::max(verdict_page_->width() - 16, 20);
  // isVisibleTo asks whether the reason would show with its page, so the answer holds while the
  // page itself is not on screen. The height is that of the text wrapped to `room`.
  const int reason =
      verdict_detail->isVisibleTo(verdict_page_) ? verdict_detail->heightForWidth(room) + 6 : 0;
  // Three quarters of the free height: a page 212 high with a reason of 40 gives (212 - 40 - 12) *
  // 3 / 4 = 120.
  int pixels = std::max((verdict_page_->height() - reason - 12) * 3 / 4, 12);
  QFont big = verdict->font();
  big.setBold(true);
  big.setPixelSize(pixels);
  const int advance = QFontMetrics(big).horizontalAdvance(word);
  // A word too wide is shrunk in proportion: 300 wide at 120 pixels in a room of 200 gives 80. It
  // does not go below 12.
  if (advance > room) pixels = std::max(pixels * room / advance, 12);
  SetPixelSize(verdict, pixels, true);
}

void SlotTile::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  ScaleFonts();
}

// Only watches: the event is passed on, so the field still handles its own focus.
bool SlotTile::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_field &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    ShowFocus(event->type() == QEvent::FocusIn);
  return QFrame::eventFilter(watched, event);
}

void SlotTile::ShowFocus(bool focused) {
  focused_ = focused;
  update();
}

void SlotTile::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!focused_) return;
  // The tile the next scan goes to stands out in the style's highlight.
  QPainter painter(this);
  QPen pen(palette().color(QPalette::Highlight));
  pen.setWidth(4);
  painter.setPen(pen);
  // The pen is 4 wide and centred on its line, so 2 pixels inwards keeps the whole frame inside
  // the tile.
  painter.drawRect(rect().adjusted(2, 2, -2, -2));
}

}  // namespace volmar
