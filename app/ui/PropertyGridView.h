// The property grid on screen: renders the core's property model and reports edits.
// The model stays the single owner of every value; the rows only mirror it.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/PropertyGrid.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QStyledItemDelegate;

class PropertyGridView : public QWidget {
  Q_OBJECT
 public:
  explicit PropertyGridView(QWidget* parent = nullptr);
  ~PropertyGridView() override;

  // The model to render; nullptr leaves the grid empty. The model must outlive the view or be
  // replaced first.
  void SetModel(CPropertyGrid* grid);
  CPropertyGrid* Model() const { return model_; }

  // Brings the rows up to the model: in place when only values, visibility or enabling
  // changed, a full rebuild only when items or option lists changed.
  void Sync();

  void SetAlphabetic(bool alphabetic);
  bool IsAlphabetic() const;
  // Collapses every group when any top-level group is open, otherwise opens them all.
  void ToggleExpandAll();

  // Takes an edit as the editor does when it closes: the value reaches the model and the
  // edit is reported on the next turn of the event loop, never inside the editor's own call.
  void QueueEdit(CGridProperty* item, const QString& text);
  // Every end of the editing (the window's close, a project switch, the desktop's end) finishes
  // it as moving to another row does: an open editor commits its text (or tells why it takes
  // none) and closes, and what it and the editors before it handed over reaches the model and is
  // reported now, not on a next turn of the event loop that may never come.
  void FinishEditing();
  // An editor is open, or an edit is still to be reported.
  bool EditUnderWay() const;

  // Opens the editor on the current row's value (F2 and Enter do this); false when the row
  // has no value to edit.
  bool EditCurrentValue();
  // Opens the editor on the current row's value with its list shown (Alt+Down and Alt+Up do
  // this); false when the row holds no list.
  bool OpenCurrentList();

  QTreeWidget* Tree() const { return tree_; }
  QTreeWidgetItem* RowOf(const CGridProperty* item) const;
  // nullptr while the rows still show items the model has since replaced.
  CGridProperty* ItemOf(const QTreeWidgetItem* row) const;
  // False between a change of the model's items and the next Sync.
  bool RowsMatchModel() const;
  // False once the view is being torn down: an editor still open then commits to nothing.
  bool Alive() const { return !closing_; }
  QString DescriptionText() const;
  int RebuildCount() const { return rebuilds_; }

 signals:
  // The engineer changed this item's value; the model already holds the new text, `before` is
  // the value it replaced.
  void propertyEdited(CGridProperty* item, const QString& before);
  // An editor did not take a key, a paste or its text, and `message` says why (the text would
  // be longer than the item keeps; a list's text names none of its options, or several).
  void textRefused(const QString& message);
  // The engineer moved on from what the grid last told: Escape, an editor opened, or a row made
  // current other than the one it was told on.
  void movedOn();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the row last showed, kept beside it: a refresh compares the model with these plain
  // values and touches the row (and so the view's layout and paint) only where one differs.
  struct Row {
    CGridProperty* item;
    QTreeWidgetItem* row;
    bool expanded;  // the model's expansion last applied to the row
    std::string value;
    std::string tip;
    bool modified = false;
    bool visible = true;
    bool enabled = true;
  };
  void Rebuild();
  void UpdateRows();
  void ApplyRow(Row& r, bool force);
  void AddRows(CGridProperty* item, QTreeWidgetItem* parentRow);
  void ShowDescription();
  // False when the row or a row above it is hidden.
  static bool RowShown(const QTreeWidgetItem* row);
  void OnExpansion(QTreeWidgetItem* row, bool expanded);
  // The name column as wide as the engineer made it (170 at first) where the pane leaves the
  // values room, narrower where it does not.
  void FitNameColumn();
  // Reports the queued edits, oldest first.
  void DeliverQueuedEdits();
  // The editor open on the current row's value, or nullptr.
  QWidget* OpenEditor() const;

  CPropertyGrid* model_ = nullptr;
  QTreeWidget* tree_;
  bool closing_ = false;
  QLabel* descriptionName_;
  QLabel* description_;
  QStyledItemDelegate* delegate_;
  std::vector<Row> rows_;
  std::unordered_map<const CGridProperty*, size_t> rowIndex_;
  uint64_t drawnStructure_ = 0;
  uint64_t drawnContent_ = 0;
  uint64_t drawnGeneration_ = 0;
  int rebuilds_ = 0;
  bool applying_ = false;
  QTreeWidgetItem* toldAt_ = nullptr;  // the row current when a text was last refused (never dereferenced)
  int nameWidth_ = 170;
  bool fittingNames_ = false;
  // Edits taken from closed editors, not yet reported; `structure` is the model's structure
  // version they were made on (an edit to items since replaced is dropped).
  struct QueuedEdit {
    CGridProperty* item;
    std::string value;
    uint64_t structure;
  };
  std::vector<QueuedEdit> queued_;
};
