#include "app/ui/StartDialog.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <iterator>

#include "app/ui/ElidedLabel.h"
#include "app/ui/Utf8Text.h"

namespace {

ElidedLabel* Sunken(QWidget* parent) {
  auto* l = new ElidedLabel(parent);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setMinimumWidth(220);
  return l;
}

void Fill(QComboBox* box, const std::vector<std::string>& items, int index) {
  QSignalBlocker block(box);
  box->clear();
  for (const auto& s : items) box->addItem(ToQ(s));
  box->setCurrentIndex(index);
}
}  // namespace

StartDialog::StartDialog(StartDialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle(StartDialogModel::kCaption);
  QFont big = font();
  big.setPointSize(big.pointSize() + 5);
  big.setBold(true);
  auto button = [&](const char* text) {
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
  };
  lastButton = button("LAST project");
  newButton = button("NEW project");
  loadButton = button("Load project");
  for (QPushButton* b : {lastButton, newButton, loadButton}) {
    b->setFont(big);
    b->setMinimumHeight(48);
  }
  deleteButton = button("Delete project");
  cancelButton = button("Cancel");
  lastName = Sunken(this);
  lastLine = Sunken(this);
  series = new QComboBox(this);
  devices = new QComboBox(this);
  packages = new QComboBox(this);
  projectName = new QLineEdit(this);
  projects = new QListWidget(this);
  infoLine = Sunken(this);
  infoDate = Sunken(this);
  version = new QLabel(this);
  version->setAlignment(Qt::AlignCenter);

  auto* lastBox = new QGroupBox(this);
  auto* lg = new QGridLayout(lastBox);
  lg->addWidget(lastButton, 0, 0, 2, 1);
  lg->addWidget(lastName, 0, 1);
  lg->addWidget(lastLine, 1, 1);

  auto* newBox = new QGroupBox(this);
  auto* ng = new QGridLayout(newBox);
  ng->addWidget(newButton, 0, 0, 4, 1);
  const char* labels[4] = {"Series name", "device name", "package type", "project name"};
  QWidget* fields[4] = {series, devices, packages, projectName};
  for (int i = 0; i < 4; ++i) {
    auto* l = new QLabel(labels[i], newBox);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ng->addWidget(l, i, 1);
    ng->addWidget(fields[i], i, 2);
  }

  auto* listBox = new QGroupBox(this);
  auto* pg = new QGridLayout(listBox);
  pg->addWidget(loadButton, 0, 0);
  pg->addWidget(deleteButton, 1, 0);
  pg->addWidget(version, 2, 0);
  pg->addWidget(new QLabel("Brenlo, code generator for the Tolq series", listBox), 3, 0);
  pg->addWidget(projects, 0, 1, 2, 1);
  pg->addWidget(infoLine, 2, 1);
  pg->addWidget(infoDate, 3, 1);
  pg->addWidget(cancelButton, 4, 1);

  auto* layout = new QGridLayout(this);
  layout->addWidget(lastBox, 0, 0);
  layout->addWidget(newBox, 1, 0);
  layout->addWidget(listBox, 2, 0);

  // Tab follows the reading order: the frames from the top, in each the column on the left
  // before the one on the right, each column from its top.
  QWidget* order[] = {lastButton, newButton, series, devices, packages, projectName,
                      loadButton, deleteButton, projects, cancelButton};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(lastButton, &QPushButton::clicked, this, [this] { model_.ClickLast(); After(); });
  connect(newButton, &QPushButton::clicked, this, [this] { model_.ClickNew(); After(); });
  connect(loadButton, &QPushButton::clicked, this, [this] { model_.ClickLoad(); After(); });
  connect(deleteButton, &QPushButton::clicked, this, [this] { model_.ClickDelete(); After(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { model_.Cancel(); After(); });
  // The project under the mouse, whether or not the click before had selected it.
  connect(projects, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    int row = projects->row(item);
    if (row < 0) return;
    if (row != model_.projectIndex) model_.SelectProject(row);
    model_.ClickLoad();
    After();
  });
  connect(projects, &QListWidget::currentRowChanged, this, [this](int i) {
    if (showing_) return;
    model_.SelectProject(i);
    After();
  });
  connect(series, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (showing_) return;
    model_.SelectSeries(i);
    After();
  });
  connect(devices, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (showing_) return;
    model_.SelectDevice(i);
    After();
  });
  connect(packages, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (showing_) return;
    model_.SelectPackage(i);
  });
  connect(projectName, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_.EditProjectName(FromQ(t));
    After();
  });
  Show();
  // The three ways into a project stand as one column of equal buttons: each frame's left
  // column as wide as the widest of them (the Load column holds the version and the program's
  // line too, so this waits for their texts), the fields beside them taking what is left.
  int column = 0;
  for (QGridLayout* g : {lg, ng, pg})
    for (int row = 0; row < g->rowCount(); ++row)
      if (QLayoutItem* item = g->itemAtPosition(row, 0)) column = std::max(column, item->sizeHint().width());
  lg->setColumnMinimumWidth(0, column);
  ng->setColumnMinimumWidth(0, column);
  pg->setColumnMinimumWidth(0, column);
  lg->setColumnStretch(1, 1);
  ng->setColumnStretch(2, 1);
  pg->setColumnStretch(1, 1);
  // A new user starts at the name of a first project; with projects, at their list. (By the
  // focus chain alone the first enabled control at a first start would be "Cancel".)
  (model_.projects.empty() ? static_cast<QWidget*>(projectName) : projects)->setFocus();
}

void StartDialog::After() {
  if (model_.done) {
    done(model_.accepted ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Show();
}

void StartDialog::Show() {
  showing_ = true;
  lastButton->setEnabled(model_.lastEnabled);
  lastName->SetFullText(ToQ(model_.lastName));
  lastLine->SetFullText(ToQ(model_.lastLine));
  Fill(series, model_.series, model_.seriesIndex);
  Fill(devices, model_.devices, model_.deviceIndex);
  Fill(packages, model_.packages, model_.packageIndex);
  if (FromQ(projectName->text()) != model_.projectName) projectName->setText(ToQ(model_.projectName));
  newButton->setEnabled(model_.newEnabled);
  {
    // Refilled only when the names changed: a selection refills nothing, so the click that
    // made it and a double click that follows reach the same row.
    QSignalBlocker block(projects);
    bool same = projects->count() == static_cast<int>(model_.projects.size());
    for (int i = 0; same && i < projects->count(); ++i)
      same = projects->item(i)->text() == ToQ(model_.projects[static_cast<size_t>(i)]);
    if (!same) {
      projects->clear();
      for (const auto& p : model_.projects) {
        // The list scrolls sideways for a long name; the tip shows it without scrolling.
        auto* item = new QListWidgetItem(ToQ(p), projects);
        item->setToolTip(item->text());
      }
    }
    if (projects->currentRow() != model_.projectIndex) projects->setCurrentRow(model_.projectIndex);
  }
  loadButton->setEnabled(model_.loadEnabled);
  deleteButton->setEnabled(model_.deleteEnabled);
  infoLine->SetFullText(ToQ(model_.infoLine));
  infoDate->SetFullText(ToQ(model_.infoDate));
  version->setText(ToQ(model_.versionText));
  showing_ = false;
}

void StartDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Every focused control shows its focus frame, not only after the first Tab: the engineer
  // sees where Enter and the keys go from the start. (Showing a window clears the mark.)
  setAttribute(Qt::WA_KeyboardFocusChange);
}

void StartDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
    QDialog::keyPressEvent(e);  // Escape cancels
    return;
  }
  // Enter finishes what the engineer was doing where the focus is: a name typed or a device or
  // package just chosen asks for a new project, the project list for the selected project, a
  // button for itself. Anywhere else, or where that cannot be done yet, it does nothing: the
  // dialog has no default answer that could end it unasked.
  // "Cancel" takes a click, Space or Escape, never Enter: at start-up it ends the program.
  QWidget* at = focusWidget();
  if (auto* button = qobject_cast<QPushButton*>(at)) {
    if (button->isEnabled() && button != cancelButton) button->click();
  } else if (at == projects) {
    model_.PressEnter();
    After();
  } else if (at == projectName || at == series || at == devices || at == packages) {
    if (model_.newEnabled) {
      model_.ClickNew();
      After();
    }
  }
}

void StartDialog::reject() {
  if (!model_.done) model_.Cancel();
  QDialog::reject();
}

void InstallQtStartDialog() {
  SetStartDialogRunner([](StartDialogModel& model) {
    StartDialog dlg(model);
    dlg.exec();
    if (!model.done) model.Cancel();
  });
}
