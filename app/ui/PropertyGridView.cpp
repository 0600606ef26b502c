#include "app/ui/PropertyGridView.h"

#include <QApplication>
#include <QComboBox>
#include <QGlyphRun>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

#include "app/PropertyEdit.h"
#include "app/ui/KeptTextValidator.h"
#include "app/ui/Utf8Text.h"
#include "framework/Device.h"
#include "platform/Text.h"

namespace {
constexpr int kItemRole = Qt::UserRole + 1;
// The item's names from the top group down, kept in the row itself: the selection survives a
// rebuild by these names without reading an item the model may already have deleted.
constexpr int kPathRole = Qt::UserRole + 2;

}  // namespace

namespace {
// A key held with Ctrl, Alt or Meta: a command, never text.
bool Commands(const QKeyEvent* e) {
  return e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// A key that types text, as opposed to one that moves or commands.
bool TypesText(const QKeyEvent* e) { return !e->text().isEmpty() && e->text().at(0).isPrint() && !Commands(e); }

// The editor of an option item. Text typed goes into its field as typed, and is matched with
// the options only when it is committed: the combo box's own search would pick an option by
// the letters typed so far (or by the last ones, after a pause) and set it without a word. A
// choice made in its open list is final, but stepping through the options with the keys or
// the wheel while the list is closed only moves: Enter commits that option, Escape goes back
// to the value as it was, Alt+Down opens the list. Escape in the open list closes the list and
// the editor together (`onListEscaped`): an editor left open behind the list would take the
// next arrow keys as a choice.
class OptionEditor : public QComboBox {
 public:
  explicit OptionEditor(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    view()->installEventFilter(this);
  }
  bool Stepping() const { return stepping_; }
  std::function<void()> onListEscaped;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view() && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->matches(QKeySequence::Cancel)) {
        hidePopup();
        if (onListEscaped) onListEscaped();
        return true;
      }
      // Typed in the open list, text goes into the field (in place of what it showed), not
      // to the list's search.
      if (TypesText(key)) {
        hidePopup();
        lineEdit()->selectAll();
        QApplication::sendEvent(lineEdit(), key);
        return true;
      }
    }
    return QComboBox::eventFilter(watched, event);
  }

  void keyPressEvent(QKeyEvent* e) override {
    stepping_ = true;
    QComboBox::keyPressEvent(e);
    stepping_ = false;
  }
  void wheelEvent(QWheelEvent* e) override {
    stepping_ = true;
    QComboBox::wheelEvent(e);
    stepping_ = false;
  }

 private:
  bool stepping_ = false;
};

// The editor of a count item: the arrows and keys step within the item's range, and any text
// may be typed or pasted. The text goes to the edit path as typed, which sets a number outside
// the range to its bound and tells it, and tells a text that is no number; the spin box's own
// checks would refuse the keys or bring the old value back without a word.
class CountEditor : public QSpinBox {
 public:
  explicit CountEditor(QWidget* parent) : QSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { typed_ = text; });
  }
  // What the engineer typed, or the value the arrows reached.
  QString Text() const { return typed_ ? *typed_ : QString::number(value()); }
  void stepBy(int steps) override {
    // Stepping starts from the number typed, where it is one.
    bool ok = false;
    const int from = typed_ ? typed_->trimmed().toInt(&ok) : 0;
    if (ok) setValue(std::clamp(from, minimum(), maximum()));
    typed_.reset();
    QSpinBox::stepBy(steps);
  }

 protected:
  // A typed number outside the range steps to the range's nearer end.
  StepEnabled stepEnabled() const override {
    return typed_ ? StepUpEnabled | StepDownEnabled : QSpinBox::stepEnabled();
  }
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
  int valueFromText(const QString& text) const override {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::clamp(v, minimum(), maximum()) : value();
  }
  void fixup(QString&) const override {}

 private:
  std::optional<QString> typed_;
};

// Chooses the editor by what the item offers: its options, a spin range, or plain text.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(PropertyGridView* view) : QStyledItemDelegate(view), view_(view) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    CGridProperty* p = ItemAt(index);
    if (!p || p->IsGroup() || !p->IsEnabled() || index.column() != 1) return nullptr;
    emit view_->movedOn();
    if (p->GetOptionCount() > 0) {
      auto* combo = new OptionEditor(parent);
      for (const auto& o : p->GetOptions()) combo->addItem(ToQ(o));
      // A choice from the list is final: commit and close at once, as a drop-down grid does. The
      // combo box also reports an activation when its field is left (its text matching an option),
      // which comes after the view has taken and closed the editor where Tab left it: that editor
      // is no longer the row's, and nothing of it is committed again.
      auto* self = const_cast<GridDelegate*>(this);
      const QPersistentModelIndex at(index);
      QObject::connect(combo, &QComboBox::activated, combo, [self, combo, at](int) {
        if (combo->Stepping() || !at.isValid() || self->view_->Tree()->indexWidget(at) != combo) return;
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
      });
      // Nothing is committed: the value stays as it was.
      combo->onListEscaped = [self, combo] { emit self->closeEditor(combo, QAbstractItemDelegate::RevertModelCache); };
      return combo;
    }
    if (p->HasSpinControl()) {
      auto* spin = new CountEditor(parent);
      spin->setRange(p->GetSpinMin(), p->GetSpinMax());
      return spin;
    }
    auto* line = new QLineEdit(parent);
    if (p->HoldsOwnText() && p->OwnTextMost() > 0) {
      // The field takes no more than the item keeps, and the status bar says why a key or a
      // paste was not taken.
      const std::string place = ItemPlace(*p);
      const size_t most = p->OwnTextMost();
      QPointer<PropertyGridView> view = view_;
      line->setValidator(new KeptTextValidator(
          most, [](const std::string& text) { return PinCommentOnOneLine(text).size(); },
          [view, place, most](size_t bytes) {
            if (view) emit view->textRefused(ToQ(TooLongTextMessage(place, bytes, most)));
          },
          line));
    }
    return line;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    CGridProperty* p = ItemAt(index);
    if (!p) return;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // A value outside the list (an unset pin shows blank) opens blank, so Enter alone
      // changes nothing.
      combo->setCurrentIndex(p->FindOption(p->GetValue()));
      combo->setEditText(ToQ(p->GetValue()));
      // The key that opened the editor, and any typed after it, take the value's place: the
      // view selects the field of a line or spin editor itself, but not a combo box's.
      combo->lineEdit()->selectAll();
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      int v = 0;
      if (ParseInt(p->GetValue(), v)) spin->setValue(v);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(ToQ(p->GetValue()));
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    CGridProperty* p = ItemAt(index);
    if (!p) return;
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      text = combo->currentText();
      // A list that offers nothing else takes the option the text names, or tells why none.
      const std::string typed = FromQ(text);
      if (!p->IsAllowEdit()) {
        const OptionChoice choice = ChooseOption(*p, typed);
        if (!choice.message.empty()) emit view_->textRefused(ToQ(choice.message));
        if (!choice.set) return;
        text = ToQ(choice.option);
      }
    } else if (auto* count = dynamic_cast<CountEditor*>(editor)) text = count->Text();
    else if (auto* spin = qobject_cast<QSpinBox*>(editor)) text = QString::number(spin->value());
    else if (auto* line = qobject_cast<QLineEdit*>(editor)) text = line->text();
    view_->QueueEdit(p, text);
  }

  // The stock painting lays each cell's text out anew on every paint, three times over (for its
  // size, its elision and the drawing), and a row shown or hidden repaints every row below it.
  // The grid's texts seldom change, so a cell's text is laid out once, in the same way, and its
  // glyphs are kept; the background, colours and focus frame are still the style's.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const auto unusual = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                         QStyleOptionViewItem::WrapText;
    if ((opt.features & unusual) || opt.direction != Qt::LeftToRight || !opt.showDecorationSelected ||
        opt.displayAlignment != (Qt::AlignLeft | Qt::AlignVCenter) || opt.textElideMode != Qt::ElideRight ||
        (opt.state & QStyle::State_Editing)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    const LaidOutText* text = opt.text.isEmpty() ? nullptr : &LaidOut(opt.text, opt.font, textRect.width());
    // A text of several lines is centred and cut line by line: the style's own painting does that.
    if (text && text->lines > 1) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (text) {
      QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
      if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
      painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                      : QPalette::Text));
      // Centred as the style centres it: each half height in whole pixels.
      const QPointF at(textRect.left(), textRect.top() + textRect.height() / 2 - text->height / 2);
      for (const QGlyphRun& run : text->runs) painter->drawGlyphRun(at, run);
    }
    if (opt.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(opt);
      focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
      focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
      const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
      focus.backgroundColor =
          opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
  }

 private:
  struct LaidOutText {
    QList<QGlyphRun> runs;
    int height = 0;
    int lines = 0;
  };

  // The text as it shows in a cell this wide: cut short with an ellipsis when it does not fit.
  const LaidOutText& LaidOut(const QString& text, const QFont& font, int width) const {
    // Widths change while a column is dragged: a bounded cache, started afresh when full.
    if (laidOut_.size() >= 4096 || fonts_.size() >= 64) {
      laidOut_.clear();
      fonts_.clear();
    }
    // The grid shows a few fonts (plain, bold, the groups'); a font is known by its place
    // among those met so far, as spelling out its description for every cell cost more than
    // the rest of the lookup.
    auto known = std::find(fonts_.begin(), fonts_.end(), font);
    qsizetype fontIndex = known - fonts_.begin();
    if (known == fonts_.end()) fonts_.push_back(font);
    QString key = text;
    key += QChar(0);
    key += QString::number(width);
    key += QChar(0);
    key += QString::number(fontIndex);
    auto it = laidOut_.constFind(key);
    if (it != laidOut_.constEnd()) return *it;
    auto layOut = [&](const QString& shown, QTextLayout& layout) {
      QTextOption textOption;
      textOption.setWrapMode(QTextOption::ManualWrap);
      textOption.setTextDirection(Qt::LeftToRight);
      textOption.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      layout.setText(shown);
      layout.setFont(font);
      layout.setTextOption(textOption);
      layout.setCacheEnabled(true);
      qreal top = 0;
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, top));
        top += line.height();
      }
      layout.endLayout();
    };
    QTextLayout layout;
    layOut(text, layout);
    LaidOutText result;
    result.height = layout.boundingRect().size().toSize().height();
    result.lines = layout.lineCount();
    if (layout.lineCount() > 0 && layout.lineAt(0).naturalTextWidth() > width)
      layOut(QFontMetrics(font).elidedText(text, Qt::ElideRight, width), layout);
    result.runs = layout.glyphRuns();
    return *laidOut_.insert(key, result);
  }

  CGridProperty* ItemAt(const QModelIndex& index) const {
    if (!view_->Alive() || !view_->RowsMatchModel()) return nullptr;
    return reinterpret_cast<CGridProperty*>(index.sibling(index.row(), 0).data(kItemRole).value<quintptr>());
  }
  PropertyGridView* view_;
  mutable QHash<QString, LaidOutText> laidOut_;
  mutable std::vector<QFont> fonts_;
};
}  // namespace

// The tree goes first, while this view is whole: closing an open editor moves the focus, and
// the editor then commits its text through the delegate, which must not find a half-destroyed view.
PropertyGridView::~PropertyGridView() {
  closing_ = true;
  disconnect(tree_, nullptr, this, nullptr);
  delete tree_;
  tree_ = nullptr;
}

PropertyGridView::PropertyGridView(QWidget* parent) : QWidget(parent) {
  tree_ = new QTreeWidget(this);
  tree_->setColumnCount(2);
  tree_->setHeaderLabels({"Property", "Value"});
  tree_->setHeaderHidden(true);
  tree_->setAlternatingRowColors(true);
  tree_->setUniformRowHeights(true);
  // A printable key on a value row opens its editor with that key typed (the view hands the key
  // on to the editor, the field's text selected), as property grids do; the arrows still browse.
  tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                         QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  tree_->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  // The value column fills what the names leave. Stretched, it never goes below the width it
  // had before it was: its least width, so that a narrow pane can keep the values in sight.
  tree_->header()->setStretchLastSection(false);
  tree_->setColumnWidth(1, tree_->header()->minimumSectionSize());
  tree_->header()->setStretchLastSection(true);
  tree_->setColumnWidth(0, nameWidth_);
  // The names give way in a narrow pane: the values stay in sight and the grid never scrolls
  // sideways, which would cut the group names and move them under the engineer's eyes.
  connect(tree_->header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    if (column != 0 || fittingNames_) return;
    nameWidth_ = width;
    FitNameColumn();
  });
  tree_->viewport()->installEventFilter(this);
  delegate_ = new GridDelegate(this);
  tree_->setItemDelegate(delegate_);

  auto* descBox = new QWidget(this);
  descriptionName_ = new QLabel(descBox);
  QFont bold = descriptionName_->font();
  bold.setBold(true);
  descriptionName_->setFont(bold);
  description_ = new QLabel(descBox);
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  description_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* descLayout = new QVBoxLayout(descBox);
  descLayout->setContentsMargins(4, 4, 4, 4);
  descLayout->addWidget(descriptionName_);
  descLayout->addWidget(description_, 1);
  descBox->setMinimumHeight(60);

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(tree_);
  split->addWidget(descBox);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(split);

  tree_->installEventFilter(this);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { ShowDescription(); });
  // A refusal told as its editor closes for a move to another row is told on that row, the one
  // current by then: it stands there, and goes with the next move.
  connect(this, &PropertyGridView::textRefused, this, [this] { toldAt_ = tree_->currentItem(); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
    if (row != toldAt_) emit movedOn();
  });
  connect(delegate_, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
    if (hint == QAbstractItemDelegate::RevertModelCache) emit movedOn();
  });
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* r) { OnExpansion(r, true); });
  connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* r) { OnExpansion(r, false); });
}

void PropertyGridView::FitNameColumn() {
  const int width = tree_->viewport()->width();
  const int valueRoom = 12 * tree_->fontMetrics().averageCharWidth();
  const int fit = std::max(1, std::min(nameWidth_, std::max(width - valueRoom, width / 2)));
  if (tree_->columnWidth(0) == fit) return;
  fittingNames_ = true;
  tree_->setColumnWidth(0, fit);
  fittingNames_ = false;
}

bool PropertyGridView::eventFilter(QObject* watched, QEvent* event) {
  if (!closing_ && watched == tree_->viewport() && event->type() == QEvent::Resize) FitNameColumn();
  if (watched == tree_ && event->type() == QEvent::KeyPress && !tree_->indexWidget(tree_->currentIndex())) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) emit movedOn();
    // The keyboard edits the row's value whichever column is current.
    if ((key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter) && EditCurrentValue()) return true;
    // Alt+Down and Alt+Up open a list-valued row's list, as they do in its open editor; moving
    // the selection instead would leave the engineer on another row.
    const bool alt = static_cast<QKeyEvent*>(event)->modifiers() & Qt::AltModifier;
    if (alt && (key == Qt::Key_Down || key == Qt::Key_Up) && OpenCurrentList()) return true;
    // A key that types goes to the value, whichever column is current; on a group row it still
    // finds a row by its name.
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (TypesText(keyEvent)) {
      QTreeWidgetItem* row = tree_->currentItem();
      CGridProperty* p = ItemOf(row);
      if (p && !p->IsGroup() && p->IsEnabled() && tree_->currentColumn() != 1) tree_->setCurrentItem(row, 1);
    }
    // Backspace and Delete open the editor emptied, as a typed key opens it with that key; the
    // view itself would ignore them.
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && !Commands(keyEvent) && EditCurrentValue()) {
      // The editor opened with its text selected; the key erases it, where a typed key replaces it.
      if (QWidget* editor = tree_->indexWidget(tree_->currentIndex()))
        QApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, keyEvent);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool PropertyGridView::EditCurrentValue() {
  QTreeWidgetItem* row = tree_->currentItem();
  CGridProperty* p = ItemOf(row);
  if (!p || p->IsGroup() || !p->IsEnabled()) return false;
  tree_->setCurrentItem(row, 1);
  tree_->editItem(row, 1);
  return true;
}

bool PropertyGridView::OpenCurrentList() {
  CGridProperty* p = ItemOf(tree_->currentItem());
  if (!p || p->GetOptionCount() == 0 || !EditCurrentValue()) return false;
  if (auto* combo = qobject_cast<QComboBox*>(tree_->indexWidget(tree_->currentIndex()))) combo->showPopup();
  return true;
}

void PropertyGridView::SetModel(CPropertyGrid* grid) {
  model_ = grid;
  drawnStructure_ = 0;
  drawnContent_ = 0;
  drawnGeneration_ = 0;
  Sync();
}

void PropertyGridView::Sync() {
  if (!model_) {
    if (!rows_.empty() || tree_->topLevelItemCount() > 0) {
      tree_->clear();
      rows_.clear();
      rowIndex_.clear();
      ShowDescription();
    }
    return;
  }
  if (model_->StructureVersion() != drawnStructure_) Rebuild();
  else if (model_->ContentVersion() != drawnContent_) UpdateRows();
}

void PropertyGridView::Rebuild() {
  ++rebuilds_;
  applying_ = true;
  // Keep the engineer's place: the same item by name path stays selected across a rebuild.
  // A new grid (another device loaded) starts with nothing selected: an item of the old one
  // says nothing about the new one, even where a name is the same.
  std::vector<std::string> currentPath;
  if (QTreeWidgetItem* cur = tree_->currentItem(); cur && model_->Generation() == drawnGeneration_)
    for (const QString& name : cur->data(0, kPathRole).toStringList()) currentPath.push_back(FromQ(name));
  tree_->setUpdatesEnabled(false);
  tree_->clear();
  rows_.clear();
  rowIndex_.clear();
  if (model_->alphabetic) {
    std::vector<CGridProperty*> values;
    auto collect = [&](auto&& self, CGridProperty* p) -> void {
      if (!p->IsGroup()) {
        values.push_back(p);
        return;
      }
      for (int i = 0; i < p->GetSubItemsCount(); ++i) self(self, p->GetSubItem(i));
    };
    for (int i = 0; i < model_->GetPropertyCount(); ++i) collect(collect, model_->GetProperty(i));
    std::stable_sort(values.begin(), values.end(), [](CGridProperty* a, CGridProperty* b) {
      return QString::compare(ToQ(a->GetName()), ToQ(b->GetName()), Qt::CaseInsensitive) < 0;
    });
    for (CGridProperty* p : values) AddRows(p, nullptr);
  } else {
    for (int i = 0; i < model_->GetPropertyCount(); ++i) AddRows(model_->GetProperty(i), nullptr);
  }
  for (auto& r : rows_) ApplyRow(r, true);
  drawnStructure_ = model_->StructureVersion();
  drawnContent_ = model_->ContentVersion();
  drawnGeneration_ = model_->Generation();

  if (!currentPath.empty()) {
    CGridProperty* p = model_->FindProperty(currentPath[0]);
    for (size_t i = 1; p && i < currentPath.size(); ++i) p = p->FindSubItem(currentPath[i]);
    if (QTreeWidgetItem* row = RowOf(p); row && RowShown(row)) tree_->setCurrentItem(row);
  }
  tree_->setUpdatesEnabled(true);
  applying_ = false;
  ShowDescription();
}

void PropertyGridView::AddRows(CGridProperty* item, QTreeWidgetItem* parentRow) {
  auto* row = parentRow ? new QTreeWidgetItem(parentRow) : new QTreeWidgetItem(tree_);
  row->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
  row->setText(0, ToQ(item->GetName()));
  QStringList path;
  for (const CGridProperty* p = item; p; p = p->GetParent()) path.prepend(ToQ(p->GetName()));
  row->setData(0, kPathRole, path);
  if (item->IsGroup()) {
    row->setFirstColumnSpanned(true);
    QFont f = row->font(0);
    f.setBold(true);
    row->setFont(0, f);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  } else {
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  }
  rowIndex_[item] = rows_.size();
  rows_.push_back({item, row, item->IsExpanded(), {}, {}, false, true, true});
  for (int i = 0; i < item->GetSubItemsCount(); ++i) AddRows(item->GetSubItem(i), row);
}

void PropertyGridView::ApplyRow(Row& r, bool force) {
  CGridProperty* p = r.item;
  QTreeWidgetItem* row = r.row;
  if (!p->IsGroup()) {
    if (force || r.value != p->GetValue()) {
      r.value = p->GetValue();
      row->setText(1, ToQ(r.value));
    }
    if (force || r.modified != p->IsModified()) {
      r.modified = p->IsModified();
      QFont f = row->font(1);
      f.setBold(r.modified);
      row->setFont(1, f);
    }
    if (force || r.tip != p->GetDescription()) {
      r.tip = p->GetDescription();
      row->setToolTip(0, ToQ(r.tip));
    }
  }
  // Hiding or showing a row lays the whole tree out again: only when it really changes.
  if (force || r.visible != p->IsVisible()) {
    r.visible = p->IsVisible();
    row->setHidden(!r.visible);
  }
  if (force || r.enabled != p->IsEnabled()) {
    r.enabled = p->IsEnabled();
    row->setDisabled(!r.enabled);
  }
  if (force || r.expanded != p->IsExpanded()) {
    r.expanded = p->IsExpanded();
    row->setExpanded(r.expanded);
  }
}

void PropertyGridView::UpdateRows() {
  applying_ = true;
  bool shownOrHidden = false;
  for (auto& r : rows_) {
    bool visible = r.visible;
    ApplyRow(r, false);
    shownOrHidden |= r.visible != visible;
  }
  // A row shown or hidden moves the rows below it; the tree would place them anew only when
  // it next paints, after it has painted the changed cells where the rows were, and then
  // paint everything a second time. Placed now, the rows are painted once.
  if (shownOrHidden) tree_->doItemsLayout();
  drawnContent_ = model_->ContentVersion();
  applying_ = false;
  ShowDescription();
}

void PropertyGridView::OnExpansion(QTreeWidgetItem* row, bool expanded) {
  if (applying_ || !model_) return;
  CGridProperty* p = ItemOf(row);
  if (!p) return;
  auto it = rowIndex_.find(p);
  if (it != rowIndex_.end()) rows_[it->second].expanded = expanded;
  // The model keeps the engineer's choice so a refresh does not undo it.
  bool upToDate = model_->ContentVersion() == drawnContent_;
  p->Expand(expanded);
  if (upToDate) drawnContent_ = model_->ContentVersion();
}

void PropertyGridView::SetAlphabetic(bool alphabetic) {
  if (!model_ || model_->alphabetic == alphabetic) return;
  model_->alphabetic = alphabetic;
  drawnStructure_ = 0;
  Sync();
}

bool PropertyGridView::IsAlphabetic() const { return model_ && model_->alphabetic; }

void PropertyGridView::ToggleExpandAll() {
  if (!model_) return;
  bool anyOpen = false;
  for (int i = 0; i < model_->GetPropertyCount(); ++i) {
    CGridProperty* p = model_->GetProperty(i);
    if (p->IsGroup() && p->IsExpanded()) anyOpen = true;
  }
  auto setAll = [&](auto&& self, CGridProperty* p, bool open) -> void {
    if (p->IsGroup() || p->GetSubItemsCount() > 0) p->Expand(open);
    for (int i = 0; i < p->GetSubItemsCount(); ++i) self(self, p->GetSubItem(i), open);
  };
  for (int i = 0; i < model_->GetPropertyCount(); ++i) setAll(setAll, model_->GetProperty(i), !anyOpen);
  Sync();
}

void PropertyGridView::QueueEdit(CGridProperty* item, const QString& text) {
  if (!model_ || !item) return;
  std::string value = FromQ(text);
  if (value == item->GetValue()) return;
  queued_.push_back({item, std::move(value), model_->StructureVersion()});
  // The editor is still on the stack here; the core's refresh may replace every item, so it
  // runs only after the editor has gone.
  QTimer::singleShot(0, this, [this] { DeliverQueuedEdits(); });
}

void PropertyGridView::DeliverQueuedEdits() {
  // A report may open a loop of its own that reports the rest: each edit is taken off first.
  while (!queued_.empty()) {
    const QueuedEdit edit = std::move(queued_.front());
    queued_.erase(queued_.begin());
    if (!model_ || model_->StructureVersion() != edit.structure) continue;
    CGridProperty* item = edit.item;
    const QString before = ToQ(item->GetValue());
    item->SetValue(edit.value);
    // The row shows the new text at once, whatever the refresh does next.
    auto it = rowIndex_.find(item);
    if (it != rowIndex_.end()) {
      Row& r = rows_[it->second];
      r.value = edit.value;
      r.row->setText(1, ToQ(edit.value));
    }
    emit propertyEdited(item, before);
    Sync();
  }
}

QWidget* PropertyGridView::OpenEditor() const { return tree_->indexWidget(tree_->currentIndex().siblingAtColumn(1)); }

bool PropertyGridView::EditUnderWay() const { return OpenEditor() || !queued_.empty(); }

void PropertyGridView::FinishEditing() {
  // The editor closes before the edit is reported, as when the engineer leaves it: the refresh
  // may then rebuild the rows freely.
  if (QWidget* editor = OpenEditor()) {
    emit delegate_->commitData(editor);
    emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  DeliverQueuedEdits();
}

QTreeWidgetItem* PropertyGridView::RowOf(const CGridProperty* item) const {
  auto it = rowIndex_.find(item);
  return it == rowIndex_.end() ? nullptr : rows_[it->second].row;
}

bool PropertyGridView::RowsMatchModel() const {
  return model_ && model_->StructureVersion() == drawnStructure_;
}

CGridProperty* PropertyGridView::ItemOf(const QTreeWidgetItem* row) const {
  // Rows drawn before the model's items were replaced point at items that may be gone.
  if (!row || !RowsMatchModel()) return nullptr;
  return reinterpret_cast<CGridProperty*>(row->data(0, kItemRole).value<quintptr>());
}

QString PropertyGridView::DescriptionText() const { return description_->text(); }

bool PropertyGridView::RowShown(const QTreeWidgetItem* row) {
  for (; row; row = row->parent())
    if (row->isHidden()) return false;
  return true;
}

void PropertyGridView::ShowDescription() {
  QTreeWidgetItem* row = tree_->currentItem();
  CGridProperty* p = ItemOf(row);
  // A row the refresh has hidden is not there for the engineer: no description speaks of it.
  bool shown = p && rowIndex_.find(p) != rowIndex_.end() && RowShown(row);
  // A label whose text is set, even to the same text, asks its pane for a new layout; the
  // texts change only with the current row, so a refresh normally leaves them alone.
  auto show = [](QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
  };
  show(descriptionName_, shown ? ToQ(p->GetName()) : QString());
  show(description_, shown ? ToQ(p->GetDescription()) : QString());
}
