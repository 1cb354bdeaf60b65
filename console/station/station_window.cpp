/*
 * Runs a chosen plan on a row of slots, each shown by its own tile. ChoosePlan reads and checks a
 * plan, and only when nothing is wrong replaces the one before; MakeSlots then builds a slot and a
 * tile for each port, and Reflow lays the tiles out in a grid. The slots are given references to
 * the window's plan and pinned files, so DropSlots must come before either is replaced. While any
 * tile runs a unit, the plan and the port cannot be changed. A tile asks HeldElsewhere before each
 * start whether its device is in use.
 */
#include "console/station/station_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <variant>
#include <vector>

#include "console/station/slot_tile.h"
#include "plans/pinned_files.h"
#include "plans/plan_file.h"

namespace volmar {
namespace {

constexpr int kTileSpacing = 4;

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A plan's refusal as the operator reads it: where, which key, and why, in
// the operator's language.
QString PlanErrorText(const plans::PlanError& error) {
  QString where = Utf8(error.file);
  if (error.line != 0) where += QStringLiteral(":%1").arg(error.line);
  // All at once: a value from the file that holds "%2" stays as it is.
  std::vector<QString> args(3);
  // At most three values are taken; further ones are left out, as no branch below has a place for
  // them.
  std::transform(error.args.begin(), error.args.begin() + std::min<size_t>(error.args.size(), 3),
                 args.begin(), [](const std::string& arg) { return Utf8(arg); });
  // The reason is kept as untranslated source text, marked under "Plan" where the error is made,
  // and is looked up only here.
  QString reason = QCoreApplication::translate("Plan", error.reason);
  if (error.args.size() >= 3)
    reason = reason.arg(args[0], args[1], args[2]);
  else if (error.args.size() == 2)
    reason = reason.arg(args[0], args[1]);
  else if (error.args.size() == 1)
    reason = reason.arg(args[0]);
  // With a key the text reads like "line.toml:12: server_label: reason"; without one the middle
  // part is dropped.
  return error.key.empty() ? QStringLiteral("%1: %2").arg(where, reason)
                           : QStringLiteral("%1: %2: %3").arg(where, Utf8(error.key), reason);
}

// The device a path leads to, so that two names of one device compare equal.
std::string Canonical(const std::string& path) {
  // An empty path stays empty, which the callers take as no device at all.
  if (path.empty()) return path;
  std::error_code error;
  // Links are resolved as far as the path exists, so a link to /dev/ttyUSB0 and that name itself
  // compare equal. A device that is not there still yields a name, and on an error the path is
  // compared as written.
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical.string();
}

}  // namespace

StationWindow::StationWindow(Options options, QWidget* parent)
    : QWidget(parent, Qt::Window), options_(std::move(options)) {
  setObjectName(QStringLiteral("station_window"));
  setWindowTitle(tr("Station"));

  choose_plan = new QPushButton(tr("Choose plan…"), this);
  choose_plan->setObjectName(QStringLiteral("choose_plan"));
  choose_plan->setFocusPolicy(Qt::NoFocus);
  connect(choose_plan, &QPushButton::clicked, this, &StationWindow::OpenPlanDialog);
  plan_name = new QLabel(tr("No plan chosen"), this);
  plan_name->setObjectName(QStringLiteral("plan_name"));
  QFont bold = plan_name->font();
  bold.setBold(true);
  plan_name->setFont(bold);
  plan_error = new QLabel(this);
  plan_error->setObjectName(QStringLiteral("plan_error"));
  plan_error->setWordWrap(true);
  plan_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
  plan_error->hide();
  fixtures_problem = new QLabel(options_.fixtures_problem, this);
  fixtures_problem->setObjectName(QStringLiteral("fixtures_problem"));
  fixtures_problem->setWordWrap(true);
  fixtures_problem->setVisible(!options_.fixtures_problem.isEmpty());

  auto* head = new QHBoxLayout;
  head->addWidget(choose_plan);
  head->addWidget(plan_name, 1);
  // The port can be picked by hand only when the configuration names no slots. Slot lines that
  // cannot be used do not bring the box up; `port` then stays null, and later code has to test for
  // that.
  if (options_.fixtures.empty() && options_.fixtures_problem.isEmpty()) {
    port = new QComboBox(this);
    port->setObjectName(QStringLiteral("port"));
    port->setEditable(true);
    port->addItems(options_.ports);
    port->setMinimumContentsLength(24);
    auto* port_label = new QLabel(tr("Port:"), this);
    port_label->setBuddy(port);
    head->addWidget(port_label);
    head->addWidget(port);
    // Another port: the slot is made anew on it.
    connect(port, &QComboBox::currentTextChanged, this, [this] {
      // Without a plan there is nothing to build yet: ChoosePlan will read the box when it makes
      // the slots. A slot in the middle of a unit must not be deleted.
      if (plan_ && !Running()) MakeSlots();
    });
  }

  prompt = new QLabel(tr("Choose the plan to run."), this);
  prompt->setObjectName(QStringLiteral("prompt"));
  prompt->setAlignment(Qt::AlignCenter);
  tile_area_ = new QWidget(this);
  tile_area_->setObjectName(QStringLiteral("tile_area"));
  // The area has no layout of its own; its resize events are what makes Reflow place the tiles
  // again.
  tile_area_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(head);
  layout->addWidget(fixtures_problem);
  layout->addWidget(plan_error);
  layout->addWidget(prompt, 1);
  layout->addWidget(tile_area_, 1);
  tile_area_->hide();
  resize(1000, 700);
  // Last, because it writes to the labels and the tile area made above. A refusal is shown in the
  // window like that of a plan chosen by hand.
  if (!options_.plan.isEmpty()) ChoosePlan(options_.plan);
}

// The tiles are children of the tile area, which the base class would delete only after the
// members, slots included, are gone. Dropping them here keeps each tile's reference to its slot
// valid to the end.
StationWindow::~StationWindow() {
  DropSlots();
}

void StationWindow::OpenPlanDialog() {
  auto* dialog =
      new QFileDialog(this, tr("Choose the test plan"), QString(), tr("Test plans (*.toml)"));
  dialog->setObjectName(QStringLiteral("plan_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  connect(dialog, &QFileDialog::fileSelected, this,
          [this](const QString& path) { ChoosePlan(path); });
  // Without a loop of its own: the slots' tiles go on ticking behind it.
  dialog->open();
}

// Returns false and leaves the present plan and its slots in place when a unit is running or the
// plan is refused. The checks run in order and the first failure wins: `error` points at it, into
// one of the locals here, so these have to live until the message is made.
bool StationWindow::ChoosePlan(const QString& path) {
  if (Running()) return false;
  std::variant<plans::Plan, plans::PlanError> read = plans::ReadPlanFile(path.toStdString());
  const plans::PlanError* error = std::get_if<plans::PlanError>(&read);
  // Its pinned files are checked now, so that a wrong one is told before
  // the first unit is scanned.
  std::optional<std::variant<plans::PinnedFiles, plans::PlanError>> pinned;
  // Files can be pinned only for a plan that was read; otherwise `read` holds the error and
  // std::get would throw.
  if (error == nullptr) {
    pinned = plans::PinFiles(std::get<plans::Plan>(read));
    error = std::get_if<plans::PlanError>(&*pinned);
  }
  // Its units' labels come from the line's server, which only the server
  // gives: never a scan, never one made up.
  plans::PlanError no_server;
  if (error == nullptr && std::get<plans::Plan>(read).server_label && !options_.server_labels) {
    no_server = {path.toStdString(),
                 std::get<plans::Plan>(read).server_label->line,
                 "server_label",
                 QT_TRANSLATE_NOOP("Plan",
                                   "labels from the line's server, which this station "
                                   "does not name"),
                 {}};
    error = &no_server;
  }
  // A slot has one line: a loop test's second port is not among them.
  plans::PlanError needs_aux;
  if (error == nullptr) {
    const std::vector<plans::PlanStep>& steps = std::get<plans::Plan>(read).steps;
    const auto loop = std::find_if(steps.begin(), steps.end(), [](const plans::PlanStep& step) {
      return step.kind == plans::StepKind::LoopTest;
    });
    if (loop != steps.end()) {
      // The line is given as 0, so the message names the file and the key only. Steps count from 1
      // in the key: a loop test in third place is "step[3].kind".
      needs_aux = {path.toStdString(),
                   0,
                   "step[" + std::to_string(loop - steps.begin() + 1) + "].kind",
                   QT_TRANSLATE_NOOP("Plan",
                                     "a loop test needs the PC's second port, which a "
                                     "slot does not have"),
                   {}};
      error = &needs_aux;
    }
  }
  if (error != nullptr) {
    plan_error->setText(tr("Plan refused: %1").arg(PlanErrorText(*error)));
    plan_error->show();
    return false;
  }
  plan_error->hide();
  // The slots of the plan before go first: they send its files.
  DropSlots();
  // With no error left, both variants hold their values and neither std::get can throw.
  plan_ = std::move(std::get<plans::Plan>(read));
  files_ = std::move(std::get<plans::PinnedFiles>(*pinned));
  plan_name->setText(tr("%1, revision %2").arg(Utf8(plan_->name), Utf8(plan_->revision)));
  plan_name->setToolTip(path);
  MakeSlots();
  return true;
}

// Judged by the tiles' states, not by asking the slots, whose runs go on in threads of their own.
// With no tiles nothing runs.
bool StationWindow::Running() const {
  return std::any_of(tiles_.begin(), tiles_.end(), [](const SlotTile* tile) {
    return tile->state().phase() == TileState::Phase::Running;
  });
}

// Gives the name of the slot set on this device whether or not it is running, and an empty string
// when there is none or the device is empty.
QString StationWindow::SlotOn(const std::string& device) const {
  const std::string wanted = Canonical(device);
  if (wanted.empty()) return {};
  const auto on = std::find_if(slots_.begin(), slots_.end(), [&](const auto& slot) {
    return Canonical(slot->Device()) == wanted;
  });
  return on == slots_.end() ? QString() : (*on)->Name();
}

void StationWindow::DropSlots() {
  // The tiles first: they hear the slots' events.
  for (SlotTile* tile : tiles_) delete tile;
  tiles_.clear();
  slots_.clear();
}

void StationWindow::MakeSlots() {
  DropSlots();
  // A configuration whose slots cannot be used makes none: never a guess.
  if (!options_.fixtures_problem.isEmpty()) {
    prompt->setText(tr("No slot until the configuration's slot lines are mended."));
    return;
  }
  // A copy, so that a port taken from the box does not become a configured fixture and the box is
  // read afresh next time.
  std::vector<SlotPort> ports = options_.fixtures;
  if (ports.empty() && port != nullptr && !port->currentText().isEmpty())
    ports.push_back({port->currentText().toStdString(), "1", 1});
  QStringList step_names;
  for (const plans::PlanStep& step : plan_->steps) step_names << Utf8(step.name);
  for (const SlotPort& slot_port : ports) {
    std::unique_ptr<StationSlot> slot = options_.make_slot(slot_port, *plan_, *files_);
    // A port for which no slot could be made gets no tile, and the others go on.
    if (!slot) continue;
    auto* tile = new SlotTile(*slot, tile_area_);
    tile->SetPlan(step_names, plan_->server_label.has_value());
    // The pointer outlasts the move below: the unique_ptr changes hands, the slot stays where it
    // is.
    StationSlot* made = slot.get();
    tile->set_refusal([this, made] { return HeldElsewhere(*made); });
    connect(tile, &SlotTile::Started, this, &StationWindow::UpdateControls);
    // The tile connected to this signal in its constructor and is called first, so Running()
    // already sees the new phase.
    connect(&slot->events(), &SlotEvents::Happened, this, &StationWindow::UpdateControls);
    // Tiles and slots are added together, so index i means the same fixture in both; HeldElsewhere
    // relies on it.
    tiles_.push_back(tile);
    slots_.push_back(std::move(slot));
  }
  prompt->setVisible(tiles_.empty());
  prompt->setText(tiles_.empty() && plan_ ? tr("Choose the port of the fixture.")
                                          : tr("Choose the plan to run."));
  tile_area_->setVisible(!tiles_.empty());
  Reflow();
  // The first scan can then be made without a click.
  if (!tiles_.empty()) tiles_.front()->label_field->setFocus();
  UpdateControls();
}

// Tells why the slot may not start, or gives an empty string. Another slot of this window counts
// only while it is running a unit, so two slots on one device can take turns; after that the rest
// of the program is asked through held_here, if set. Devices are compared in canonical form, but
// the message names the device as the slot gives it.
QString StationWindow::HeldElsewhere(const StationSlot& slot) const {
  const std::string device = Canonical(slot.Device());
  if (device.empty()) return {};
  for (size_t i = 0; i < slots_.size(); ++i) {
    const StationSlot& other = *slots_[i];
    // The slot itself is told apart by its address, since names and devices may be the same.
    if (&other == &slot || Canonical(other.Device()) != device) continue;
    if (tiles_[i]->state().phase() == TileState::Phase::Running)
      return tr("%1 is held by the slot %2 of this window.").arg(Utf8(slot.Device()), other.Name());
  }
  if (options_.held_here) {
    const QString holder = options_.held_here(device);
    if (!holder.isEmpty()) return tr("%1 is held by %2.").arg(Utf8(slot.Device()), holder);
  }
  return {};
}

// Called when a tile starts and on each slot event, so the controls lock with the first unit and
// open again when the last one ends.
void StationWindow::UpdateControls() {
  const bool running = Running();
  choose_plan->setEnabled(!running);
  if (port != nullptr) port->setEnabled(!running);
}

void StationWindow::Reflow() {
  if (tiles_.empty()) return;
  const QSize area = tile_area_->size();
  grid_ = GridFor(static_cast<int>(tiles_.size()), area);
  // Every cell alike, also where a last row leaves some empty.
  const int width = (area.width() - (grid_.columns - 1) * kTileSpacing) / grid_.columns;
  // Gaps lie between cells only: two rows in 700 pixels give (700 - 4) / 2 = 348 each. A remainder
  // of the division stays free at the edge.
  const int height = (area.height() - (grid_.rows - 1) * kTileSpacing) / grid_.rows;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    // Tiles fill row by row: with 3 columns, index 4 falls in column 1 of row 1, both counted from
    // 0.
    const int column = static_cast<int>(i) % grid_.columns;
    const int row = static_cast<int>(i) / grid_.columns;
    tiles_[i]->setGeometry(column * (width + kTileSpacing), row * (height + kTileSpacing), width,
                           height);
    // A child made after its parent is on screen stays hidden until it is shown.
    tiles_[i]->show();
  }
}

// The resize is passed on after the tiles are placed, so the area still handles it as usual.
bool StationWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tile_area_ && event->type() == QEvent::Resize) Reflow();
  return QWidget::eventFilter(watched, event);
}

}  // namespace volmar
